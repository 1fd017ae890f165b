# RINEX observation and navigation file writer of the generators.
target_sources(splicer_gen PRIVATE rinex_gen.cpp rinex_gen.h)
