#include "form_creating.h"

namespace fardel {

TFormCreating::TFormCreating(QWidget* parent) : QWidget(parent)
{
    setObjectName("FormCreating");
    setWindowTitle("Kinto Installer version Beta 2.0");
    setFixedSize(649, 622);
    FormCreate();
}

void TFormCreating::FormCreate()
{
    // The builder's controls and project loading come with the builder window.
}

}  // namespace fardel
