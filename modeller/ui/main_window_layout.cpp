// Every control of the main window with its place and size (at 96 dpi),
// range, initial value and visibility.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include "auric_style.h"
#include "brush_glyphs.h"
#include "float_spin_edit.h"
#include "gl_panel.h"
#include "main_window.h"
#include "radio_group.h"
#include "status_bar_widget.h"

namespace tavro {

namespace {

// Returns the same pointer with its own type W, so each helper below can go on with calls that
// only that widget class has; only the object name and the geometry, in parent coordinates at 96
// dpi, are set here.
template <class W>
W* place(W* w, const char* name, QRect r)
{
    w->setObjectName(name);
    w->setGeometry(r);
    return w;
}

// The name defaults to empty: caption labels such as "Name:" are created here without a name and
// are not stored in any field, and they live on as children of their parent.
QLabel* label(const QString& text, QWidget* parent, QRect r, const char* name = "")
{
    auto* l = place(new QLabel(text, parent), name, r);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

// NoFocus keeps a click from taking keyboard focus away from the control that has it, such as
// ListElementos or a line edit; the other helpers do the same, except spin().
QPushButton* button(const QString& text, QWidget* parent, const char* name, QRect r)
{
    auto* b = place(new QPushButton(text, parent), name, r);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// QToolButton has no constructor that takes text, so the text is set after the button is placed.
QToolButton* speed(const QString& text, QWidget* parent, const char* name, QRect r)
{
    auto* b = place(new QToolButton(parent), name, r);
    b->setText(text);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QCheckBox* check(const QString& text, QWidget* parent, const char* name, QRect r, bool checked)
{
    auto* c = place(new QCheckBox(text, parent), name, r);
    c->setChecked(checked);
    c->setFocusPolicy(Qt::NoFocus);
    return c;
}

// The range is set before the value because QScrollBar starts at 0..99 and would clamp an earlier
// setValue; for example, a setValue(150) made before setRange(0, 400) would end at 99.
QScrollBar* hscroll(QWidget* parent, const char* name, QRect r, int min, int max, int pos)
{
    auto* s = place(new QScrollBar(Qt::Horizontal, parent), name, r);
    s->setRange(min, max);
    s->setValue(pos);
    s->setFocusPolicy(Qt::NoFocus);
    return s;
}

// Follows the same order as hscroll, for the same reason: a QSlider also starts at 0..99, and
// edtBrushSize goes up to 180.
QSlider* slider(QWidget* parent, const char* name, QRect r, int min, int max, int pos)
{
    auto* s = place(new QSlider(Qt::Horizontal, parent), name, r);
    s->setRange(min, max);
    s->setValue(pos);
    s->setFocusPolicy(Qt::NoFocus);
    return s;
}

// The focus policy is left at its default here, so a spin box, unlike the buttons, checks and
// bars, can take the keyboard for typed values.
QSpinBox* spin(QWidget* parent, const char* name, QRect r, int min, int max, int value)
{
    auto* s = place(new QSpinBox(parent), name, r);
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

QGroupBox* group(const QString& title, QWidget* parent, const char* name, QRect r)
{
    return place(new QGroupBox(title, parent), name, r);
}

}  // namespace

// Every pop-up panel is built here as a child of PanelFundo with a "floating" dynamic property,
// which code or a style sheet can query.
TPanel* TFormMain::floatingPanel(const char* name, QWidget* parent, QRect geometry)
{
    auto* p = place(new TPanel(parent), name, geometry);
    p->setProperty("floating", true);
    p->setFrameShape(QFrame::StyledPanel);
    return p;
}

void TFormMain::buildLayout()
{
    // The background covers the whole 1275 x 687 client area; its Window colour comes from the
    // palette, and the same grey is given to the status bar below.
    PanelFundo = place(new TPanel(this), "PanelFundo", QRect(0, 0, 1275, 687));
    PanelFundo->setMouseTracking(false);
    QPalette grey = PanelFundo->palette();
    grey.setColor(QPalette::Window, auric::kMediumGrey);
    PanelFundo->setPalette(grey);

    // The 3D view has the same geometry as PanelFundo and is its first child. Qt stacks siblings
    // in creation order, so the panels built afterwards on PanelFundo lie above the view; creating
    // the view later would hide them.
    PanelCentro = new TGLPanel("PanelCentro", PanelFundo);
    PanelCentro->setGeometry(0, 0, 1275, 687);

    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setPalette(grey);

    // buildMenu is the last of these four calls.
    buildToolPanel();
    buildFloatingPanels();
    buildPaintPanel();
    buildMenu();
}

void TFormMain::buildToolPanel()
{
    PanelMenu = floatingPanel("PanelMenu", PanelFundo, QRect(9, 6, 152, 601));

    GroupCreate = group("Object Create", PanelMenu, "GroupCreate", QRect(4, 2, 144, 72));
    ButGeo = button("Geosphere", GroupCreate, "ButGeo", QRect(6, 18, 132, 22));
    LabFrequency = label("Frequency", GroupCreate, QRect(8, 45, 64, 20), "LabFrequency");
    // The frequency runs from 0 to 10 and starts at 6; ButGeoClick lowers any value above
    // kMaxGeosphereFrequency before it rebuilds.
    SpinFreq = spin(GroupCreate, "SpinFreq", QRect(76, 45, 62, 21), 0, 10, 6);

    GroupVisual = group("Visual Interface", PanelMenu, "GroupVisual", QRect(4, 78, 144, 128));
    CheckGrid = check("Grade View", GroupVisual, "CheckGrid", QRect(8, 18, 130, 18), true);
    CheckLine = check("Lines View", GroupVisual, "CheckLine", QRect(8, 37, 130, 18), false);
    CheckPoints = check("Points", GroupVisual, "CheckPoints", QRect(8, 56, 130, 18), false);
    // Symmetry starts ticked. ButGeoClick ticks it again after a rebuild, and importing a model
    // unticks it.
    CheckSym = check("Symmetry", GroupVisual, "CheckSym", QRect(8, 75, 130, 18), true);
    ComboPosition = place(new QComboBox(GroupVisual), "ComboPosition", QRect(8, 98, 128, 22));
    ComboPosition->addItems({"Front", "Left", "Right", "Back"});
    ComboPosition->setCurrentIndex(0);
    ComboPosition->setFocusPolicy(Qt::NoFocus);

    GroupMesh = group("Mesh Edit", PanelMenu, "GroupMesh", QRect(4, 210, 144, 196));
    LabSizeCaption = label("Size :", GroupMesh, QRect(8, 16, 60, 16), "LabSizeCaption");
    // Each bar has a label to its right whose initial text matches the bar's starting position: 10
    // here, and "0.5" beside position 50 of ScrollRadius.
    ScrollSize = hscroll(GroupMesh, "ScrollSize", QRect(8, 33, 100, 16), 1, 30, 10);
    LabSize = label("10", GroupMesh, QRect(112, 33, 28, 16), "LabSize");
    LabRadiusCaption = label("Radius :", GroupMesh, QRect(8, 52, 60, 16), "LabRadiusCaption");
    ScrollRadius = hscroll(GroupMesh, "ScrollRadius", QRect(8, 69, 100, 16), 0, 400, 50);
    LabRadius = label("0.5", GroupMesh, QRect(112, 69, 30, 16), "LabRadius");
    LabLevel = label("Level:", GroupMesh, QRect(8, 90, 40, 18), "LabLevel");
    // Holds the subdivision level of the selected element; the rebuild, open and import commands
    // reset it to "0".
    LabSubd = label("0", GroupMesh, QRect(52, 90, 40, 18), "LabSubd");
    SpeedSubdivide = button("Subdivide", GroupMesh, "SpeedSubdivide", QRect(6, 112, 132, 24));
    ButAdd = button("Add Geosphere", GroupMesh, "ButAdd", QRect(6, 140, 132, 24));
    SpeedEditar = button("Edit Geosphere", GroupMesh, "SpeedEditar", QRect(6, 168, 132, 24));

    GroupTextures = group("Textures", PanelMenu, "GroupTextures", QRect(4, 410, 144, 187));
    CheckTexture = check("Texture View", GroupTextures, "CheckTexture", QRect(8, 17, 130, 18), false);
    SpeedEditTex = button("Texture Edit", GroupTextures, "SpeedEditTex", QRect(6, 38, 132, 24));
    RadioTipos =
        place(new TRadioGroup("UVW Mapping", {"Cylindrical", "Spherical", "Plane"}, 1, GroupTextures),
              "RadioTipos", QRect(6, 66, 132, 70));
    // Item 0, Cylindrical, is selected first; the group lays its three choices out in one column.
    RadioTipos->setItemIndex(0);
    RadioEixo = place(new TRadioGroup("Axis", {"x", "y", "z"}, 3, GroupTextures), "RadioEixo",
                      QRect(6, 139, 132, 42));
    // The axis group has three columns, one row for x, y and z, and y (index 1) is selected first.
    RadioEixo->setItemIndex(1);

    // Commands kept in the window but never offered.
    SpeedButton4 = speed("Remesh", PanelMenu, "SpeedButton4", QRect(8, 560, 64, 20));
    // SpeedButton4 and SpeedButton9 run the remesh and parameterization handlers.
    SpeedButton9 = speed("Parameterization", PanelMenu, "SpeedButton9", QRect(76, 560, 64, 20));
    SpeedLoop = speed("Triângulo", PanelMenu, "SpeedLoop", QRect(8, 580, 44, 20));
    SpeedCatmull = speed("Quadrado", PanelMenu, "SpeedCatmull", QRect(54, 580, 44, 20));
    SpeedCube = speed("Cubo", PanelMenu, "SpeedCube", QRect(100, 580, 44, 20));
    // The buttons are hidden and never shown from this code, but they stay built so that their
    // handlers have widgets to act on.
    for (QToolButton* b : {SpeedButton4, SpeedButton9, SpeedLoop, SpeedCatmull, SpeedCube})
        b->setVisible(false);

    PanelModeling = floatingPanel("PanelModeling", PanelFundo, QRect(167, 613, 690, 49));
    // The eleven modelling tools are laid out in eleven columns, which gives one row across the
    // 684-pixel-wide strip.
    RadioModel = place(new TRadioGroup("Modelling",
                                       {"Add", "Subtract", "Snake", "Move", "Pinch", "Crease", "Scar",
                                        "Smooth", "Clay", "Flatten", "Peak"},
                                       11, PanelModeling),
                       "RadioModel", QRect(3, 1, 684, 46));
    RadioModel->setItemIndex(0);
    QFont small = RadioModel->font();
    small.setPixelSize(11);
    // The 11-pixel font is set on each radio button; the group's title keeps the inherited font.
    for (int i = 0; i < RadioModel->count(); ++i) RadioModel->button(i)->setFont(small);
}

void TFormMain::buildFloatingPanels()
{
    PanelTexture = floatingPanel("PanelTexture", PanelFundo, QRect(416, 299, 689, 313));
    // The pixel size of the texture view is also the texture size: SpeedAddClick and the
    // height-map displacement both pass pixelWidth and pixelHeight, so resizing this view changes
    // the size of new textures.
    PanelCentroTex = new TGLPanel("PanelCentroTex", PanelTexture);
    PanelCentroTex->setGeometry(7, 5, 672, 273);
    SpeedOnlyTex = speed("New Texture", PanelTexture, "SpeedOnlyTex", QRect(7, 283, 100, 24));
    SpeedUVWrap = speed("UV unwrap", PanelTexture, "SpeedUVWrap", QRect(112, 283, 100, 24));
    ButTexture = speed("Load Texture", PanelTexture, "ButTexture", QRect(217, 283, 100, 24));
    SpeedSave = speed("Save Image", PanelTexture, "SpeedSave", QRect(322, 283, 100, 24));
    SpeedButton11 = speed("Close", PanelTexture, "SpeedButton11", QRect(579, 283, 100, 24));
    PanelTexture->hide();

    PanelAddSphere = floatingPanel("PanelAddSphere", PanelFundo, QRect(167, 9, 257, 161));
    GroupAddSphere = group("Add GeoSphere", PanelAddSphere, "GroupAddSphere", QRect(4, 2, 249, 155));
    label("Name:", GroupAddSphere, QRect(12, 22, 54, 21));
    EditName = place(new QLineEdit(GroupAddSphere), "EditName", QRect(70, 22, 166, 22));
    label("Radius:", GroupAddSphere, QRect(12, 52, 54, 22));
    // textChanged on this field also runs FloatSpinRaioChange, which writes the value into the
    // radius of the selected element. It starts at 1.0 and steps by 0.01.
    FloatSpinRaio = place(new TFloatSpinEdit(GroupAddSphere), "FloatSpinRaio", QRect(70, 52, 90, 22));
    FloatSpinRaio->setIncrement(0.01);
    FloatSpinRaio->SetValue(1.0);
    label("Level:", GroupAddSphere, QRect(12, 82, 54, 22));
    // The value is the frequency given to a new element by SpeedAddClick; it runs from 0 to 10 and
    // starts at 3.
    SpinEsfera = spin(GroupAddSphere, "SpinEsfera", QRect(70, 82, 60, 22), 0, 10, 3);
    SpeedAdd = speed("Add", GroupAddSphere, "SpeedAdd", QRect(30, 118, 86, 26));
    SpeedButton2 = speed("Cancel", GroupAddSphere, "SpeedButton2", QRect(134, 118, 86, 26));
    PanelAddSphere->hide();

    PanelEditSphere = floatingPanel("PanelEditSphere", PanelFundo, QRect(167, 7, 309, 193));
    GroupEditSphere = group("Edit", PanelEditSphere, "GroupEditSphere", QRect(4, 2, 301, 187));
    label("List of the Elements:", GroupEditSphere, QRect(10, 16, 150, 18));
    // Row numbers match element indices. ListElementosClick ignores rows past LastElement, and row
    // 0 can be neither moved nor deleted.
    ListElementos = place(new QListWidget(GroupEditSphere), "ListElementos", QRect(10, 36, 150, 112));
    GroupName = group("Name", GroupEditSphere, "GroupName", QRect(168, 12, 125, 70));
    EditNameEsfera = place(new QLineEdit(GroupName), "EditNameEsfera", QRect(7, 18, 111, 22));
    SpeedButton6 = speed("Change", GroupName, "SpeedButton6", QRect(7, 43, 111, 22));
    SpeedButton1 = speed("Dimension", GroupEditSphere, "SpeedButton1", QRect(168, 86, 125, 22));
    SpeedButton3 = speed("Color", GroupEditSphere, "SpeedButton3", QRect(168, 111, 125, 22));
    SpeedButton5 = speed("Position", GroupEditSphere, "SpeedButton5", QRect(168, 136, 125, 22));
    SpeedDeletar = speed("Delete", GroupEditSphere, "SpeedDeletar", QRect(10, 154, 150, 24));
    SpeedButton8 = speed("Close", GroupEditSphere, "SpeedButton8", QRect(168, 161, 125, 20));
    // The button is checkable, so its down state shows alongside SpeedButton1Click, which flips
    // DimensionMode on each click.
    SpeedButton1->setCheckable(true);
    PanelEditSphere->hide();

    PanelAlpha = floatingPanel("PanelAlpha", PanelFundo, QRect(167, 24, 257, 248));
    GroupAlpha = group("HeightMap", PanelAlpha, "GroupAlpha", QRect(4, 2, 249, 242));
    ImageAlpha = place(new QLabel(GroupAlpha), "ImageAlpha", QRect(12, 20, 225, 144));
    // The imported picture is stretched to fill the 225 x 144 label, whatever its own size.
    ImageAlpha->setScaledContents(true);
    ImageAlpha->setStyleSheet("background-color: #1f1f22; border: 1px solid #4c4c52;");
    label("Displacement", GroupAlpha, QRect(12, 168, 120, 18));
    // The bar runs from 0 to 50. ScrollAlphaIntChange divides the position by 10,000,000, so 50
    // gives an intensity of 0.000005; a move below the last position undoes one level instead of
    // displacing.
    ScrollAlphaInt = hscroll(GroupAlpha, "ScrollAlphaInt", QRect(12, 188, 225, 16), 0, 50, 0);
    SpeedImportPict = speed("Import", GroupAlpha, "SpeedImportPict", QRect(12, 210, 104, 24));
    SpeedButton7 = speed("Close", GroupAlpha, "SpeedButton7", QRect(133, 210, 104, 24));
    PanelAlpha->hide();

    PanelConfig = floatingPanel("PanelConfig", PanelFundo, QRect(167, 10, 241, 82));
    auto* title = label("Configuration", PanelConfig, QRect(8, 4, 200, 18), "LabConfiguration");
    title->setStyleSheet("color: #d4a84a; font-weight: bold;");
    label("Undo:", PanelConfig, QRect(8, 28, 44, 22));
    // The range is 0 to 100 and the value starts at 15; this only works because spin() sets the
    // range before the value.
    SpinEditUndo = spin(PanelConfig, "SpinEditUndo", QRect(56, 28, 70, 22), 0, 100, 15);
    SpeedUndo = speed("Ok", PanelConfig, "SpeedUndo", QRect(8, 54, 108, 22));
    SpeedSair = speed("Close", PanelConfig, "SpeedSair", QRect(124, 54, 108, 22));
    PanelConfig->hide();
}

void TFormMain::buildPaintPanel()
{
    PanelPaint = floatingPanel("PanelPaint", PanelFundo, QRect(1120, 8, 144, 529));
    GroupPaint = place(new TGroupBox("Paint Tools", PanelPaint), "GroupPaint", QRect(4, 2, 136, 523));

    // Each entry holds the address of the member pointer, so the loop can fill the fields bdefault
    // to bload of the window through it.
    struct Brush {
        QToolButton** button;
        const char* name;
        int column, row, index;
    };
    const Brush brushes[] = {
        {&bdefault, "bdefault", 0, 0, 0}, {&bsoft, "bsoft", 1, 0, 1},   {&bdisform, "bdisform", 0, 1, 3},
        {&bdiffuse, "bdiffuse", 1, 1, 2}, {&blines, "blines", 0, 2, 5}, {&bstones, "bstones", 1, 2, 4},
        {&bdisc, "bdisc", 0, 3, 6},       {&bload, "bload", 1, 3, 7},
    };
    // Each button is placed on a two-column grid at x = 20 + 52 * column and y = 22 + 46 * row, so
    // bdisc (column 0, row 3) lands at (20, 160). The glyph index in each entry is not in grid
    // order.
    for (const Brush& b : brushes) {
        QToolButton* t = speed("", GroupPaint, b.name, QRect(20 + 52 * b.column, 22 + 46 * b.row, 40, 40));
        t->setIcon(brushGlyph(programFolder_, b.index));
        t->setIconSize(QSize(32, 32));
        // The brush index is also stored on the button as a dynamic property, so it can be read
        // from the button itself.
        t->setProperty("brushIndex", b.index);
        *b.button = t;
    }

    shpColor = place(new TPanel(GroupPaint), "shpColor", QRect(20, 212, 92, 24));
    shpColor->setMouseTracking(false);
    shpColor->setStyleSheet("background-color: #000000; border: 1px solid #8a8a90;");
    const char* names[] = {"sldRed", "sldGreen", "sldBlue", "sldAlpha"};
    const char* captions[] = {"R", "G", "B", "A"};
    QSlider** sliders[] = {&sldRed, &sldGreen, &sldBlue, &sldAlpha};
    // The R, G and B sliders start at 0 and alpha at 255, which matches the black swatch above.
    // Their rows fall at y = 244, 268, 292 and 316.
    for (int i = 0; i < 4; ++i) {
        label(captions[i], GroupPaint, QRect(8, 244 + 24 * i, 12, 20));
        *sliders[i] =
            slider(GroupPaint, names[i], QRect(22, 244 + 24 * i, 106, 20), 0, 255, i == 3 ? 255 : 0);
    }
    label("Size:", GroupPaint, QRect(8, 342, 60, 18));
    // The brush size runs from 0 to 180 and starts at 10, the same value as the label beside it.
    edtBrushSize = slider(GroupPaint, "edtBrushSize", QRect(8, 360, 92, 20), 0, 180, 10);
    LabValueSize = label("10", GroupPaint, QRect(104, 360, 28, 20), "LabValueSize");

    SpeedView = speed("Texture Viewer", GroupPaint, "SpeedView", QRect(8, 392, 120, 26));
    SpeedAlpha = speed("HeightMap", GroupPaint, "SpeedAlpha", QRect(8, 424, 120, 26));
    SpeedPaint = speed("Paint", GroupPaint, "SpeedPaint", QRect(8, 456, 120, 26));
    SpeedClose = speed("Exit", GroupPaint, "SpeedClose", QRect(8, 488, 120, 26));
    // Like the other pop-up panels, the paint panel is hidden once it is built.
    PanelPaint->hide();
}

}  // namespace tavro
