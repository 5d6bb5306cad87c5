#include "form_install.h"

#include <QCoreApplication>

#include "exe_mod.h"

namespace fardel {

TFormInstall::TFormInstall(QWidget* parent) : QWidget(parent)
{
    setObjectName("FormInstall");
    setWindowTitle(QCoreApplication::applicationName());
    setFixedSize(528, 376);
    FormCreate();
}

void TFormInstall::FormCreate()
{
    // The pages come with the wizard; the window already shows itself in
    // setup and uninstall mode.
    const char mode = RunMode();
    if (mode == kModeSetup || mode == kModeUninstall) show();
}

}  // namespace fardel
