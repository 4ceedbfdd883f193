/*
 * A function-local static runs the resource registration on the first call only.
 */
#include "ui/Resources.h"

#include <QtGlobal>

void InitResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(sorvane);
        return true;
    }();
    (void)registered;
}
