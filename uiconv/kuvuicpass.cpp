/*
 * Takes driver, output stream and options from the compiler once, at construction.
 */
#include "uiconv/kuvuicpass.h"

#include "uiconv/kuvuic.h"

namespace Zarvik {

CkuvUicPass::CkuvUicPass(CkuvUic *uic)
    : m_uic(uic), m_driver(uic->driver()), m_output(uic->output()), m_option(&uic->option())
{
}

} // namespace Zarvik
