// Every generated form header of the build test, compiled together: each
// class and its set-up code must build against the framework's headers,
// and the forms must not clash with one another.
#include "allforms.h"
