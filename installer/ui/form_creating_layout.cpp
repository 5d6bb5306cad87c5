// The builder window's controls: captions, initial values and places in the
// 649 x 622 client area.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "builder_pictures.h"
#include "exe_mod.h"
#include "form_creating.h"

namespace fardel {
namespace {

// Captions are 18 px tall and 290 px wide unless a width is given.
QLabel* caption(QWidget* parent, const char* text, int x, int y, int width = 290)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y, width, 18);
    return label;
}

// The object name is set so that each field can be found by the same name its handlers use.
QLineEdit* edit(QWidget* parent, const char* name, const QString& text, int x, int y, int width)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(name);
    field->setGeometry(x, y, width, 23);
    return field;
}

// The button is 25 px tall, starting 1 px above y, so it is centred on a 23 px edit placed at the
// same y.
QPushButton* button(QWidget* parent, const char* name, const char* text, int x, int y, int width = 76)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(x, y - 1, width, 25);
    return b;
}

// The styled frame takes one pixel on each side, which is why callers draw previews at the view
// size minus 2 x 2.
QLabel* picture(QWidget* parent, const char* name, int x, int y, int width, int height)
{
    auto* view = new QLabel(parent);
    view->setObjectName(name);
    view->setGeometry(x, y, width, height);
    view->setFrameShape(QFrame::StyledPanel);
    view->setAlignment(Qt::AlignCenter);
    return view;
}

}  // namespace

// Must run before connectHandlers, because every control pointer is null until it is created here.
void TFormCreating::createControls()
{
    // "Setup Configuration": the product, its files and its shortcuts.
    GroupConfig = new QGroupBox("Setup Configuration", this);
    // The two group boxes span 8 to 328 and 336 to 641, leaving 8 px margins in the 649 px wide
    // window.
    GroupConfig->setGeometry(8, 6, 320, 568);
    QWidget* g = GroupConfig;
    caption(g, "Project Name:", 12, 22);
    // The default name matches LastProjectName's default, so the first rename moves "My
    // Project.txt".
    EditProject = edit(g, "EditProject", "My Project", 12, 40, 214);
    ButProject = button(g, "ButProject", "Browser", 232, 40);
    caption(g, "Project Folder:", 12, 68);
    EditFolder = edit(g, "EditFolder", "", 12, 86, 214);
    ButFolder = button(g, "ButFolder", "Browser", 232, 86);
    caption(g, "Product Name:", 12, 114);
    EditProduct = edit(g, "EditProduct", "My Product", 12, 132, 296);
    caption(g, "Product Version:", 12, 160);
    EditVersion = edit(g, "EditVersion", "1.05", 12, 178, 296);
    caption(g, "Manufacturing Organization::", 12, 206);
    EditManuf = edit(g, "EditManuf", "My Company", 12, 224, 296);
    caption(g, "Files Project:", 12, 252);
    ListView1 = new QListWidget(g);
    ListView1->setObjectName("ListView1");
    ListView1->setGeometry(12, 270, 296, 148);
    // Extended selection lets "Delete" remove several files at once.
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setIconSize(QSize(16, 16));
    ListView1->setStyleSheet("QListWidget::item { border-bottom: 1px solid palette(midlight); }");
    // The hidden list keeps the full paths in the same order as the visible names; "Delete"
    // removes the same index from both lists, so they must stay aligned.
    ListBox1 = new QListWidget(g);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setSelectionMode(QAbstractItemView::MultiSelection);
    ListBox1->setGeometry(ListView1->geometry());
    ListBox1->hide();
    ButInsert = button(g, "ButInsert", "Insert", 12, 426);
    ButDelete = button(g, "ButDelete", "Delete", 94, 426);
    LabTamanho = new QLabel(g);
    LabTamanho->setObjectName("LabTamanho");
    LabTamanho->setGeometry(176, 427, 132, 20);
    LabTamanho->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption(g, "Application ShortCuts:", 12, 458);
    EditShortCut = edit(g, "EditShortCut", "", 12, 476, 214);
    ButShortCut = button(g, "ButShortCut", "Browser", 232, 476);
    CheckStart = new QCheckBox("Start Menu", g);
    CheckStart->setObjectName("CheckStart");
    CheckStart->setGeometry(12, 506, 88, 20);
    // Start Menu and Desktop start checked, while Quick Launch starts unchecked.
    CheckStart->setChecked(true);
    CheckDesktop = new QCheckBox("Desktop", g);
    CheckDesktop->setObjectName("CheckDesktop");
    CheckDesktop->setGeometry(100, 506, 74, 20);
    CheckDesktop->setChecked(true);
    CheckQuick = new QCheckBox("Quick Launch Bar", g);
    CheckQuick->setObjectName("CheckQuick");
    CheckQuick->setGeometry(176, 506, 136, 20);
    caption(g, "Formato de Arquivos:", 12, 538, 130);
    // "*.*" is the default file format the compile checks.
    EditFormat = edit(g, "EditFormat", "*.*", 146, 535, 162);

    // "Design Form": how the setup looks, where it installs, its GUID and icon.
    GroupDesign = new QGroupBox("Design Form", this);
    GroupDesign->setGeometry(336, 6, 305, 568);
    QWidget* d = GroupDesign;
    caption(d, "Big Image:", 12, 22);
    // An 82 x 150 view gives an 80 x 148 preview.
    ImageSetup = picture(d, "ImageSetup", 12, 42, 82, 150);
    EditImage = edit(d, "EditImage", "", 104, 62, 189);
    ButImageBig = button(d, "ButImageBig", "Browser", 104, 92);
    caption(d, "Small Image:", 12, 202);
    // A 56 x 56 view gives a 54 x 54 preview.
    ImageSmall = picture(d, "ImageSmall", 12, 222, 56, 56);
    EditSmall = edit(d, "EditSmall", "", 104, 226, 189);
    ButImageSmall = button(d, "ButImageSmall", "Browser", 104, 256);
    caption(d, "License File:", 12, 292);
    EditLicense = edit(d, "EditLicense", "", 12, 310, 199);
    Button3 = button(d, "Button3", "Browser", 217, 310);
    caption(d, "Destination Installation:", 12, 344);
    EditDestination = edit(d, "EditDestination", "/opt/", 12, 362, 281);
    caption(d, "Globally Unique Identifiers (GUID)", 12, 396);
    EditGUID = edit(d, "EditGUID", "", 12, 414, 199);
    Button4 = button(d, "Button4", "Generate", 217, 414);
    caption(d, "Icon Setup:", 12, 450);
    ImageIcon = picture(d, "ImageIcon", 12, 470, 52, 52);
    // The default text is not a file, so applyProject shows the built-in icon unless a project
    // names a real one.
    EditIcon = edit(d, "EditIcon", "My Icon", 74, 484, 137);
    ButIcon = button(d, "ButIcon", "Browser", 217, 484);

    // The bottom row.
    Label5 = new QLabel(this);
    Label5->setObjectName("Label5");
    Label5->setGeometry(14, 588, 300, 20);
    // Compile and Close are right-aligned, with Close ending at 640.
    ButCompile = button(this, "ButCompile", "Compile", 472, 588, 80);
    ButClose = button(this, "ButClose", "Close", 560, 588, 80);

    // The built-in pictures until files are chosen.
    ImageSetup->setPixmap(builtinPreview(ImageSetup->size() - QSize(2, 2), true));
    ImageSmall->setPixmap(builtinPreview(ImageSmall->size() - QSize(2, 2), false));
    // The same icon serves as the preview and as the window icon.
    const QIcon icon = builtinIcon(ExeImage.view());
    ImageIcon->setPixmap(icon.pixmap(QSize(32, 32)));
    setWindowIcon(icon);
}

void TFormCreating::connectHandlers()
{
    connect(ButInsert, &QPushButton::clicked, this, &TFormCreating::ButInsertClick);
    connect(ButDelete, &QPushButton::clicked, this, &TFormCreating::ButDeleteClick);
    connect(ButCompile, &QPushButton::clicked, this, &TFormCreating::ButCompileClick);
    connect(ButClose, &QPushButton::clicked, this, &TFormCreating::ButCloseClick);
    connect(ButProject, &QPushButton::clicked, this, &TFormCreating::ButProjectClick);
    connect(ButFolder, &QPushButton::clicked, this, &TFormCreating::ButFolderClick);
    connect(ButShortCut, &QPushButton::clicked, this, &TFormCreating::ButShortCutClick);
    // textChanged also fires on programmatic setText, which is why ButProjectClick sets
    // renameSuspended_ while it sets the loaded name.
    connect(EditProject, &QLineEdit::textChanged, this, &TFormCreating::EditProjectChange);
    connect(ButIcon, &QPushButton::clicked, this, &TFormCreating::ButIconClick);
    connect(ButImageBig, &QPushButton::clicked, this, &TFormCreating::ButImageBigClick);
    connect(ButImageSmall, &QPushButton::clicked, this, &TFormCreating::ButImageSmallClick);
    connect(Button3, &QPushButton::clicked, this, &TFormCreating::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TFormCreating::Button4Click);
    // The link's href is ignored; any activation opens the README.
    connect(Label5, &QLabel::linkActivated, this, [this] { Label5Click(); });
    // Because programmatic setText also triggers this, applyProject setting an empty picture path
    // removes that picture's packed blocks.
    connect(EditImage, &QLineEdit::textChanged, this, [this] { pictureFieldEdited(true); });
    connect(EditSmall, &QLineEdit::textChanged, this, [this] { pictureFieldEdited(false); });
    connect(EditLicense, &QLineEdit::textChanged, this, [this] { licenseFieldEdited(); });
}

}  // namespace fardel
