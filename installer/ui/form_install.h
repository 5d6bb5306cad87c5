// The setup wizard and uninstaller window.
#pragma once

#include <QWidget>

namespace fardel {

// The wizard window: shows itself from its creation in run modes 'A' and 'U'.
class TFormInstall : public QWidget {
    Q_OBJECT
public:
    explicit TFormInstall(QWidget* parent = nullptr);

private:
    void FormCreate();
};

}  // namespace fardel
