# B-file and E-file set generator (tests, benchmarks, the sample join).
target_sources(splicer_gen PRIVATE bfile_gen.cpp bfile_gen.h)
