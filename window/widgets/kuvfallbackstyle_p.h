#pragma once
// The style that layouts and icons ask while widgets carry no style of
// their own. One place to change when they do.

#include "kernel/kuvglobal.h"

namespace Zarvik {

class CkuvBaseStyle;

// Created on first use and kept for the life of the process.
KUV_EXPORT const CkuvBaseStyle *kuvFallbackStyle();

} // namespace Zarvik
