#pragma once
// Earlier place of the model index; the real header is in window/views/.

#include "window/views/kuvmodelindex.h"
