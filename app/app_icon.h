// The application's icon: two recording sheets spliced by a band.
#ifndef SPLICER_APP_APP_ICON_H
#define SPLICER_APP_APP_ICON_H

#include <QIcon>

// The icon at 16, 24, 32, 48 and 64 pixels, painted on first use.
QIcon SplicerIcon();

#endif  // SPLICER_APP_APP_ICON_H
