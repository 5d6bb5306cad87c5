// The builder window.
#pragma once

#include <QWidget>

namespace fardel {

// The installer builder's window; the application's main window in every run mode.
class TFormCreating : public QWidget {
    Q_OBJECT
public:
    explicit TFormCreating(QWidget* parent = nullptr);

private:
    void FormCreate();
};

}  // namespace fardel
