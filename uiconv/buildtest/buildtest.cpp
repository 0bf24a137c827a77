// Every generated form header of the build test, compiled together: each
// class and its set-up code must build against the framework's headers.
#define PROPS_EXPORT
#include "allforms.h"
