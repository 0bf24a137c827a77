/*
 * Copies the compiler's driver, stream and options pointers once, so later changes there go
 * unseen.
 */
#include "uiconv/kuvformcompilerpass.h"

#include "uiconv/kuvformcompiler.h"

namespace Zarvik {

CkuvFormCompilerPass::CkuvFormCompilerPass(CkuvFormCompiler *compiler)
    : m_compiler(compiler), m_driver(compiler->driver()), m_output(compiler->output()), m_option(&compiler->option())
{
}

} // namespace Zarvik
