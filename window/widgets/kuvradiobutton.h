#pragma once
// The radio button lives beside the check box.
#include "window/widgets/kuvcheckbox.h"
