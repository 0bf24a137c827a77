/*
 * Fills the driver's name registry during a tree walk. Apart from acceptUI(), the overrides ask
 * for the node's name before the base walk goes on, so a parent is numbered ahead of its children;
 * the returned name is dropped because the registry keeps it.
 */
#include "uiconv/kuvuivalidator.h"

#include "uiconv/kuvformcompiler.h"
#include "uiconv/kuvuidriver.h"

namespace Zarvik {

CkuvUIValidator::CkuvUIValidator(CkuvFormCompiler *compiler)
    : CkuvFormCompilerPass(compiler)
{
}

CkuvUIValidator::~CkuvUIValidator() = default;

void CkuvUIValidator::acceptUI(CkuvDomUI *node) { CkuvTreeWalker::acceptUI(node); }

void CkuvUIValidator::acceptWidget(CkuvDomWidget *node)
{
    m_driver->findOrInsertWidget(node);
    CkuvTreeWalker::acceptWidget(node);
}

void CkuvUIValidator::acceptLayoutItem(CkuvDomLayoutItem *node)
{
    // Spacers get their names here; a widget or layout inside the item finds this same entry when
    // its own method runs.
    m_driver->findOrInsertLayoutItem(node);
    CkuvTreeWalker::acceptLayoutItem(node);
}

void CkuvUIValidator::acceptLayout(CkuvDomLayout *node)
{
    m_driver->findOrInsertLayout(node);
    CkuvTreeWalker::acceptLayout(node);
}

void CkuvUIValidator::acceptActionGroup(CkuvDomActionGroup *node)
{
    m_driver->findOrInsertActionGroup(node);
    CkuvTreeWalker::acceptActionGroup(node);
}

void CkuvUIValidator::acceptAction(CkuvDomAction *node)
{
    m_driver->findOrInsertAction(node);
    CkuvTreeWalker::acceptAction(node);
}

} // namespace Zarvik
