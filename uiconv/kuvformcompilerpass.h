#pragma once
// What every pass of a run takes from the run when it is made: the run
// itself, its driver, the output stream and the options. None is owned.

#include "kernel/kuvglobal.h"

namespace Zarvik {

class CkuvFormCompiler;
class CkuvUIDriver;
class CkuvTextStream;
struct CkuvOption;

class KUV_EXPORT CkuvFormCompilerPass {
protected:
    explicit CkuvFormCompilerPass(CkuvFormCompiler *compiler);

    CkuvFormCompiler *m_compiler;
    CkuvUIDriver *m_driver;
    CkuvTextStream *m_output;
    const CkuvOption *m_option;
};

} // namespace Zarvik
