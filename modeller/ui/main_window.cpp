// The main window's creation and destruction, keys, view presets, the
// "Symmetry" box, resize, Exit and About.
#include "main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QShowEvent>
#include <QWindow>

#include "fonts.h"
#include "forms.h"
#include "gl_headers.h"
#include "gl_panel.h"
#include "glyph_raster.h"
#include "mesh_arrays.h"
#include "model_file.h"
#include "model_loader.h"
#include "numeric.h"
#include "picking.h"
#include "process_info.h"
#include "radio_group.h"
#include "render.h"
#include "status_bar_widget.h"
#include "textures.h"
#include "ui_services.h"
#include "undo_files.h"
#include "undo_levels.h"
#include "view_setup.h"

namespace tavro {

namespace {
constexpr int kDesignClientWidth = 1275;
constexpr int kDesignClientHeight = 687;
constexpr int kStatusHeight = 19;
}  // namespace

TFormMain::TFormMain(Scene& scene, std::string programFolder, QWidget* splash, SceneServices* services,
                     PreparedStart prepared)
    : QWidget(nullptr),
      scene_(scene),
      programFolder_(std::move(programFolder)),
      splash_(splash),
      defaultModel_(std::move(prepared.defaultModel))
{
    setObjectName("FormMain");
    setWindowTitle("Tavro 3D Modeller Beta 4.0");
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (!services) {
        ownServices_ = std::make_unique<UiServices>(*this);
        services = ownServices_.get();
    }
    services_ = services;
    scene_.services = services_;

    buildLayout();
    connectHandlers();
    resize(kDesignClientWidth, MainMenu1->sizeHint().height() + kDesignClientHeight);
    if (!prepared.geometry.isEmpty()) setGeometry(prepared.geometry);
    layoutChrome();

    // The window system window exists from here on, so both drawing
    // surfaces can get their contexts before the window is first shown.
    winId();
    // Key preview: every key reaches the window before the focused control.
    windowHandle()->installEventFilter(this);

    FormCreate();
}

TFormMain::~TFormMain()
{
    FormDestroy();
    if (scene_.services == services_) scene_.services = &silentServices();
}

void TFormMain::setProgressWindow(TFormCria* cria)
{
    if (ownServices_) ownServices_->setProgressWindow(cria);
}

void TFormMain::FormCreate()
{
    Scene& s = scene_;
    const std::filesystem::path folder = programFolder_;
    creating_ = true;

    // 3D view context and its font.
    PanelCentro->setPixelFormat(kViewPixelFormat);
    if (PanelCentro->makeSurfaceCurrent()) buildFont(17);
    // Texture editor context and its font.
    s.UseDoubleBuffer = false;
    s.UseColorIndex = false;
    PanelCentroTex->setPixelFormat(SetupPixelFormat(s));
    if (PanelCentroTex->makeSurfaceCurrent()) {
        buildFont(16);
        clearEditorSurface();
    }

    // Scene arrays, view, lights, brush and element defaults.
    applyStartupValues(s, PanelCentro->pixelWidth(), PanelCentro->pixelHeight(), PanelCentroTex->pixelWidth(),
                       PanelCentroTex->pixelHeight(), ScrollSize->value());
    const bool gl = PanelCentro->makeSurfaceCurrent();
    if (gl) {
        // The light is placed in eye space: fix it with an identity modelview.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        InitLighting(s);
        RegisterSelectBuffer(s);
    }

    // The default model.
    if (defaultModel_.valid())
        LoadObject(s, defaultModel_.get(), folder);
    else
        LoadObject(s, folder / kDefaultModelName, kLoadModelFile, folder);
    TrimWorkingSet();
    s.HalfVertexCount = int32_t(Round(s.live(0).vertices_num / 2.0));

    // Brush pictures take the 3D view's texture names 1..9; element 0 shows
    // name 9, clamped.
    if (gl) {
        LoadStartupTextures(s, folder);
    } else {
        s.TextureFileName = "circ0.bmp";
        s.live(0).tex = 9;
    }
    bindMeshArrays(s.live(0));

    redraw();
    refreshScreenPoints(s.SelIndex);

    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    if (PanelCentro->makeSurfaceCurrent()) SetFixedViewStates();

    delete splash_;
    splash_ = nullptr;
    creating_ = false;
}

void TFormMain::clearEditorSurface()
{
    // The editor surface starts black.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glFlush();
    PanelCentroTex->present();
}

void TFormMain::FormDestroy()
{
    // The contexts go with their widgets; the undo level files go now.
    deleteUndoLevelFiles(WorkFolder());
    destroyed_ = true;
}

void TFormMain::redraw()
{
    ++redrawCount_;
    // The frame goes to the surface that is current; it makes the 3D view
    // current itself while the paint tools are shown (the only time the
    // editor can be current).
    if (!reactivateCurrentPanel() && !PanelCentro->makeSurfaceCurrent()) return;
    RenderScene(scene_, PanelCentro->pixelWidth(), PanelCentro->pixelHeight());
    ++framesDrawn_;
}

void TFormMain::FormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    int brush = -1;
    switch (key) {
        case Qt::Key_A:
            brush = kBrushAdd;
            break;
        case Qt::Key_S:
            brush = kBrushSubtract;
            break;
        case Qt::Key_N:
            brush = kBrushSnake;
            break;
        case Qt::Key_M:
            brush = kBrushMove;
            break;
        case Qt::Key_C:
            brush = kBrushClay;
            break;
        default:
            break;
    }
    if (brush >= 0) RadioModel->setItemIndex(brush);  // runs RadioModelClick when the choice changes
    if (keysDown_.count(Qt::Key_Space)) scene_.SpaceToggle = !scene_.SpaceToggle;
    if ((shift & Qt::ControlModifier) && keysDown_.count(Qt::Key_Z)) undoStep();
    if (!(shift & Qt::ShiftModifier)) redraw();
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle()) {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            keysDown_.insert(k->key());
            FormKeyDown(k->key(), k->modifiers());
        } else if (event->type() == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (!k->isAutoRepeat()) keysDown_.erase(k->key());
        } else if (event->type() == QEvent::FocusOut) {
            keysDown_.clear();  // releases while another window has the keys are never seen
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormMain::CheckSymClick()
{
    if (CheckSym->isChecked() && scene_.selected().tipo == 2) {
        services_->showMessage("Symmetry not available for imported object.", "Warning");
        CheckSym->setChecked(false);  // runs this handler again, which clears SymmetryOn
    } else {
        scene_.SymmetryOn = CheckSym->isChecked();
    }
    redraw();
}

void TFormMain::ComboPositionChange()
{
    static const Rotation3 kPresets[] = {{0, 0, -90}, {0, 0, 180}, {0, 0, 0}, {0, 0, 90}};
    const int i = ComboPosition->currentIndex();
    if (i >= 0 && i < 4) scene_.ViewRotation = kPresets[i];
    redraw();
}

void TFormMain::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    FormPaint();
}

void TFormMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The creation's own frame predates its last steps (clear colour, depth
    // test, lighting); the view is first seen with a frame drawn in the
    // state every later redraw has.
    if (!shown_) {
        shown_ = true;
        redraw();
    }
}

void TFormMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChrome();
    FormResize();
}

void TFormMain::layoutChrome()
{
    const int menuH = MainMenu1->sizeHint().height();
    MainMenu1->setGeometry(0, 0, width(), menuH);
    const int clientH = std::max(0, height() - menuH);
    PanelFundo->setGeometry(0, menuH, width(), clientH);
    PanelCentro->setGeometry(0, 0, width(), std::max(0, clientH - kStatusHeight));
    StatusBar1->setGeometry(0, height() - kStatusHeight, width(), kStatusHeight);
    StatusBar1->raise();
}

void TFormMain::FormResize()
{
    for (int e = 0; e <= scene_.LastElement; ++e) refreshScreenPoints(e);
}

void TFormMain::PanelCentroResize()
{
    PanelPaint->move(PanelCentro->width() - (PanelPaint->width() + 15), PanelPaint->y());
    const int64_t halfW = Round(PanelCentro->pixelWidth() / 2.0);
    const int64_t halfH = Round(PanelCentro->pixelHeight() / 2.0);
    if (halfH != 0) scene_.FrustumWidth = double(halfW) * scene_.FrustumHeight / double(halfH);
}

void TFormMain::Exit1Click()
{
    close();
}

void TFormMain::About1Click()
{
    if (FormAbout) {
        FormAbout->show();
        FormAbout->raise();
    }
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    bool accept = true;
    FormClose(accept);
    if (accept)
        event->accept();
    else
        event->ignore();
}

void TFormMain::FormClose(bool& accept)
{
    const auto button = QMessageBox::question(this, windowTitle(), "You want to save your model?",
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const SaveAnswer answer = button == QMessageBox::Yes  ? SaveAnswer::Yes
                              : button == QMessageBox::No ? SaveAnswer::No
                                                          : SaveAnswer::Cancel;
    const CloseDecision decision = FormCloseDecision(scene_, answer, [this] {
        return SaveDialog1.Execute(this) ? SaveDialog1.FileName.toStdString() : std::string();
    });
    // note: a failed write keeps the window (and the model) open.
    if (!decision.error.empty()) services_->showError(decision.error, "Error");
    accept = decision.close;
    if (accept) FormDestroy();
}

// ---- Steps served by the GL layer and the loaders ----

void TFormMain::bindMeshArrays(TGeosphera& mesh)
{
    // Client array state belongs to the 3D view's context.
    if (!PanelCentro->makeSurfaceCurrent()) {
        scene_.ArrayVertexCount = int32_t(mesh.v.size());
        return;
    }
    BindMeshArrays(scene_, mesh, 0);
}

void TFormMain::buildFont(int pixelHeight)
{
    BuildFont(scene_, rasterizeFont(pixelHeight));
}

void TFormMain::refreshScreenPoints(int element)
{
    if (element < 0 || element > scene_.LastElement || size_t(element) >= scene_.Geospheres.size()) return;
    if (!reactivateCurrentPanel()) return;
    RefreshScreenPoints(scene_, element);
}

void TFormMain::undoStep()
{
    UndoStep(scene_, WorkFolder());
}

}  // namespace tavro
