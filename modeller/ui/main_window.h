// The modeller's main window: the 3D view with its floating tool panels,
// the menu and the status bar.  Controls are members with the names the
// handlers know them by; handlers stay thin and call the scene's code.
//
// Files: main_window.cpp (creation, destruction, keys, presets, resize),
// main_window_layout.cpp (every control), main_window_menu.cpp (menu,
// status bar, dialogs), panel_drag.cpp (floating panels),
// main_window_tools.cpp (small tool-panel handlers), main_window_paint.cpp
// (paint tools, texture editor, window repaint), main_window_texture.cpp
// (texture commands).
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <array>
#include <future>
#include <memory>
#include <set>
#include <string>

#include "dialogs.h"
#include "mesh_utils.h"
#include "model_loader.h"
#include "panel.h"
#include "scene.h"
#include "stroke.h"
#include "undo_levels.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollBar;
class QSlider;
class QSpinBox;
class QToolButton;
class QLineEdit;

namespace tavro {

class TFloatSpinEdit;
class TGLPanel;
class TRadioGroup;
class TStatusBar;
class UiServices;
class TFormAbout;
class TFormCria;

// What the start-up makes ready for the main window's creation while the
// splash shows.
struct PreparedStart {
    // Where the window will be shown (a maximized start: the screen's free
    // area); the window takes it before its creation, so the surfaces and
    // the first frame get their final size at once.  Empty: the design size.
    QRect geometry;
    // The default model being read (ReadModelFile of the program folder's
    // default model, kind 1); not valid: the creation reads it itself.
    std::future<PreparedModel> defaultModel;
};

class TFormMain : public QWidget {
    Q_OBJECT
public:
    // Builds the window and runs its creation: contexts, fonts, scene
    // defaults, default model, brush pictures, the first frame.  The scene
    // must outlive the window; `programFolder` ends with '/'; `splash`, when
    // given, is freed as the creation's last step.  `services`, when given,
    // replaces the window's own message boxes, progress window and array
    // binding (tests pass fakes); it must outlive the window.  `prepared`
    // holds what the start-up made ready for the creation.
    TFormMain(Scene& scene, std::string programFolder, QWidget* splash = nullptr,
              SceneServices* services = nullptr, PreparedStart prepared = {});
    ~TFormMain() override;

    Scene& scene() { return scene_; }
    // The services installed into the scene by this window.
    SceneServices& services() { return *services_; }
    const std::string& ProgramFolder() const { return programFolder_; }
    void setAboutWindow(TFormAbout* about) { FormAbout = about; }
    void setProgressWindow(TFormCria* cria);

    // Redraw of the 3D view: makes its surface current, draws one frame
    // with its size in pixels and shows it.
    void redraw();
    // Redraws requested so far (also those that found no GL context).
    int redrawCount() const { return redrawCount_; }
    // Frames actually drawn.
    int framesDrawn() const { return framesDrawn_; }
    // Binds a mesh's arrays for drawing in the current surface.
    void bindMeshArrays(TGeosphera& mesh);

    // ---- Window-level handlers ----
    void FormDestroy();
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);
    void FormPaint();
    void FormResize();
    void PanelCentroResize();
    void CheckSymClick();
    void ComboPositionChange();
    void Exit1Click();
    void About1Click();
    void FormClose(bool& accept);

    // ---- The 3D view's mouse and the wheel ----
    void PanelCentroMouseDown(QMouseEvent* e);
    void PanelCentroMouseMove(QMouseEvent* e);
    void PanelCentroMouseUp(QMouseEvent* e);
    void FormMouseWheel(QWheelEvent* e);
    void Undo1Click();

    // ---- Scene commands (main_window_commands.cpp) ----
    void ButGeoClick();
    void SpeedSubdivideClick();
    // The hidden buttons (present, never shown).
    void SpeedLoopClick();
    void SpeedCatmullClick();
    void SpeedCubeClick();
    void SpeedButton4Click();
    void SpeedButton9Click();
    void Abrir1Click();
    void A1Click();
    void Import1Click();
    void Export1Click();

    // ---- Brush set-up and view switches ----
    void RadioModelClick();
    void ScrollSizeChange();
    void ScrollRadiusChange();
    void CheckLineClick();
    void CheckGridClick();
    void CheckPointsClick();

    // ---- Floating panels (panel_drag.cpp) ----
    void PanelMenuMouseDown(QWidget* sender, QMouseEvent* e);
    void PanelMenuMouseMove(QWidget* sender, QMouseEvent* e);
    void PanelMenuMouseUp(QWidget* sender, QMouseEvent* e);
    void PanelModelingMouseDown(QWidget* sender, QMouseEvent* e);
    void PanelModelingMouseMove(QWidget* sender, QMouseEvent* e);
    void PanelModelingMouseUp(QWidget* sender, QMouseEvent* e);
    void PanelPaintMouseDown(QWidget* sender, QMouseEvent* e);
    void PanelPaintMouseMove(QWidget* sender, QMouseEvent* e);
    void PanelPaintMouseUp(QWidget* sender, QMouseEvent* e);
    void PanelTextureMouseDown(QWidget* sender, QMouseEvent* e);
    void PanelTextureMouseMove(QWidget* sender, QMouseEvent* e);
    void PanelTextureMouseUp(QWidget* sender, QMouseEvent* e);

    // ---- Tool panels that only show, hide or store a setting (main_window_tools.cpp) ----
    void Configurao1Click();
    void SpeedUndoClick();
    void SpeedSairClick();
    void SpeedButton2Click();
    void SpeedButton7Click();
    void SpeedButton8Click();
    void SpeedButton11Click();
    void SpeedAlphaClick();
    void SpeedPaintClick();
    void SpeedCloseClick();
    void edtBrushSizeChange();
    void sldRedChange();
    void BrushPictureClick(int brushIndex);
    void CheckTextureClick();

    // ---- Texture painting and the texture commands (main_window_paint.cpp,
    // main_window_texture.cpp) ----
    void SpeedEditTexClick();  // "Texture Edit"
    void SpeedViewClick();     // "Texture Viewer"
    void shpColorMouseUp();    // the swatch: the paint colour from the colour dialog
    // The editor surface's mouse: (x, y) in its pixels from its top-left
    // corner; `leftButton`: the left button is down.  Down and move stamp
    // with the left button; up (any button) makes the surface the selected
    // element's texture.
    void PanelCentroTexMouseDown(bool leftButton, int x, int y);
    void PanelCentroTexMouseMove(bool leftButton, int x, int y);
    void PanelCentroTexMouseUp(int x, int y);
    // Paint mode's step of a 3D-view stroke: the editor's move and end of
    // stroke at editor position (x, y), without the end's redraw (the 3D
    // view's handler redraws next).  The 3D view is current on return.
    void paintStrokeAt(int x, int y, bool leftButton);
    void RadioTiposClick();    // "UVW Mapping" and "Axis"
    void ButTextureClick();    // "Load Texture"
    void SpeedOnlyTexClick();  // "New Texture"
    void SpeedUVWrapClick();   // "UV unwrap"
    void SpeedSaveClick();     // "Save Image"
    // The paint colour: the four colour track bars' positions (texture_paint.h).
    struct PaintColour paintColour() const;
    // Wiring of the painting controls (called by connectHandlers).
    void connectPaintHandlers();
    // The end of a stroke on the editor surface: read back, upload, and
    // redraw the 3D view when `redrawView`.
    void endStroke(bool redrawView);
    // Draws the selected element's buffer into a framebuffer the editor
    // surface got anew (it starts empty); the current surface stays current.
    void restoreEditorPicture();
    // The paint colour of the four track bars as the editor's current
    // colour, whichever surface is current (it stays current).
    void applyPaintColour();

    // ---- Status bar (main_window_menu.cpp) ----
    void StatusBar1DrawPanel(QPainter& canvas, int panel, const QRect& rect);

    // ---- Controls ----
    TPanel* PanelFundo = nullptr;
    TGLPanel* PanelCentro = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    QMenuBar* MainMenu1 = nullptr;

    // Tool panel
    TPanel* PanelMenu = nullptr;
    QGroupBox* GroupCreate = nullptr;
    QPushButton* ButGeo = nullptr;
    QLabel* LabFrequency = nullptr;
    QSpinBox* SpinFreq = nullptr;
    QGroupBox* GroupVisual = nullptr;
    QCheckBox* CheckGrid = nullptr;
    QCheckBox* CheckLine = nullptr;
    QCheckBox* CheckPoints = nullptr;
    QCheckBox* CheckSym = nullptr;
    QComboBox* ComboPosition = nullptr;
    QGroupBox* GroupMesh = nullptr;
    QLabel* LabSizeCaption = nullptr;
    QScrollBar* ScrollSize = nullptr;
    QLabel* LabSize = nullptr;
    QLabel* LabRadiusCaption = nullptr;
    QScrollBar* ScrollRadius = nullptr;
    QLabel* LabRadius = nullptr;
    QLabel* LabLevel = nullptr;
    QLabel* LabSubd = nullptr;
    QPushButton* SpeedSubdivide = nullptr;
    QPushButton* ButAdd = nullptr;
    QPushButton* SpeedEditar = nullptr;
    QGroupBox* GroupTextures = nullptr;
    QCheckBox* CheckTexture = nullptr;
    QPushButton* SpeedEditTex = nullptr;
    TRadioGroup* RadioTipos = nullptr;
    TRadioGroup* RadioEixo = nullptr;
    // Never shown.
    QToolButton* SpeedButton4 = nullptr;  // "Remesh"
    QToolButton* SpeedButton9 = nullptr;  // "Parameterization"
    QToolButton* SpeedLoop = nullptr;     // "Triângulo"
    QToolButton* SpeedCatmull = nullptr;  // "Quadrado"
    QToolButton* SpeedCube = nullptr;     // "Cubo"

    // Brush choice
    TPanel* PanelModeling = nullptr;
    TRadioGroup* RadioModel = nullptr;

    // Texture editor
    TPanel* PanelTexture = nullptr;
    TGLPanel* PanelCentroTex = nullptr;
    QToolButton* SpeedOnlyTex = nullptr;   // "New Texture"
    QToolButton* SpeedUVWrap = nullptr;    // "UV unwrap"
    QToolButton* ButTexture = nullptr;     // "Load Texture"
    QToolButton* SpeedSave = nullptr;      // "Save Image"
    QToolButton* SpeedButton11 = nullptr;  // "Close"

    // Add GeoSphere
    TPanel* PanelAddSphere = nullptr;
    QGroupBox* GroupAddSphere = nullptr;
    QLineEdit* EditName = nullptr;
    TFloatSpinEdit* FloatSpinRaio = nullptr;
    QSpinBox* SpinEsfera = nullptr;
    QToolButton* SpeedAdd = nullptr;
    QToolButton* SpeedButton2 = nullptr;  // "Cancel"

    // Edit elements
    TPanel* PanelEditSphere = nullptr;
    QGroupBox* GroupEditSphere = nullptr;
    QListWidget* ListElementos = nullptr;
    QGroupBox* GroupName = nullptr;
    QLineEdit* EditNameEsfera = nullptr;
    QToolButton* SpeedButton6 = nullptr;  // "Change"
    QToolButton* SpeedButton1 = nullptr;  // "Dimension"
    QToolButton* SpeedButton3 = nullptr;  // "Color"
    QToolButton* SpeedButton5 = nullptr;  // "Position"
    QToolButton* SpeedDeletar = nullptr;  // "Delete"
    QToolButton* SpeedButton8 = nullptr;  // "Close"

    // Height map
    TPanel* PanelAlpha = nullptr;
    QGroupBox* GroupAlpha = nullptr;
    QLabel* ImageAlpha = nullptr;
    QScrollBar* ScrollAlphaInt = nullptr;
    QToolButton* SpeedImportPict = nullptr;
    QToolButton* SpeedButton7 = nullptr;  // "Close"

    // Configuration
    TPanel* PanelConfig = nullptr;
    QSpinBox* SpinEditUndo = nullptr;
    QToolButton* SpeedUndo = nullptr;  // "Ok"
    QToolButton* SpeedSair = nullptr;  // "Close"

    // Paint tools
    TPanel* PanelPaint = nullptr;
    TGroupBox* GroupPaint = nullptr;
    QToolButton* bdefault = nullptr;
    QToolButton* bsoft = nullptr;
    QToolButton* bdisform = nullptr;
    QToolButton* bdiffuse = nullptr;
    QToolButton* blines = nullptr;
    QToolButton* bstones = nullptr;
    QToolButton* bdisc = nullptr;
    QToolButton* bload = nullptr;
    TPanel* shpColor = nullptr;
    QSlider* sldRed = nullptr;
    QSlider* sldGreen = nullptr;
    QSlider* sldBlue = nullptr;
    QSlider* sldAlpha = nullptr;
    QSlider* edtBrushSize = nullptr;
    QLabel* LabValueSize = nullptr;
    QToolButton* SpeedView = nullptr;   // "Texture Viewer"
    QToolButton* SpeedAlpha = nullptr;  // "HeightMap"
    QToolButton* SpeedPaint = nullptr;  // "Paint"
    QToolButton* SpeedClose = nullptr;  // "Exit"

    // Menu
    QMenu* File1 = nullptr;
    QAction* Abrir1 = nullptr;  // "Open"
    QAction* A1 = nullptr;      // "Save As..."
    QAction* N1 = nullptr;      // " ____________"
    QAction* Export1 = nullptr;
    QAction* Import1 = nullptr;
    QAction* N2 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Edit1 = nullptr;
    QAction* Undo1 = nullptr;
    QAction* Configurao1 = nullptr;  // "Configuration"
    QMenu* Help1 = nullptr;
    QAction* About1 = nullptr;

    // Dialogs
    TFileDialog OpenDialog1{TFileDialog::Open, "Tavro 3D Format(*.rvx)|*.rvx"};
    TFileDialog SaveDialog1{TFileDialog::Save, "Tavro File (*.rvx)|*.rvx"};
    TFileDialog OpenDialog2{TFileDialog::Open, "Wavefront OBJ File|*.obj"};
    TFileDialog SaveDialog2{TFileDialog::Save, "Wavefront OBJ File|*.obj"};
    TFileDialog OpenPicture{TFileDialog::Open,
                            "All (*.jpg;*.jpeg;*.bmp)|*.jpg; *.jpeg; *.bmp|JPEG Image File (*.jpeg)|*.jpeg|"
                            "JPG Image File (*.jpg)|*.jpg|Bitmaps (*.bmp)|*.bmp"};
    TFileDialog SavePicture1{TFileDialog::Save, "Bitmaps (*.bmp)|*.bmp"};
    TFileDialog OpenPictureDialog1{TFileDialog::Open,
                                   "All (*.jpg;*.jpeg;*.bmp)|*.jpg;*.jpeg;*.bmp|Bitmaps (*.bmp)|*.bmp|"
                                   "JPEG Image File (*.jpg;*.jpeg)|*.jpg;*.jpeg"};
    TColorDialog ColorDlg;
    TColorDialog ColorDialogEsfera;
    // Stops the caret blinking while the modeller is idle (caret_blink.h).
    class TCaretBlink* CaretBlink = nullptr;

    // A floating-panel drag: where it started inside the panel, and whether
    // one is under way (one flag for every panel).
    QPoint MouseDownSpot;
    bool Capturing = false;

    // ---- Scene elements (main_window_elements.cpp) and the height map
    // (main_window_heightmap.cpp) ----
    void ButAddClick();         // "Add Geosphere"
    void SpeedAddClick();       // "Add"
    void SpeedEditarClick();    // "Edit Geosphere"
    void ListElementosClick();  // a line of "List of the Elements:"
    void SpeedButton6Click();   // "Change"
    void SpeedButton3Click();   // "Color"
    void SpeedButton5Click();   // "Position"
    void SpeedButton1Click();   // "Dimension"
    void SpeedDeletarClick();   // "Delete"
    void FloatSpinRaioChange();
    void SpeedImportPictClick();  // "Import"
    void ScrollAlphaIntChange();
    // Where the files written while running go (undo levels, blank
    // pictures of added elements): the running copy's work folder, set by
    // the start-up; the program folder until one is set.
    void setWorkFolder(std::string folder) { workFolder_ = std::move(folder); }
    const std::string& WorkFolder() const { return workFolder_.empty() ? programFolder_ : workFolder_; }
    // What taking an undo level gave (`error`: the system's reason of a
    // failure).  A failure gives up the pending level and is reported by
    // the next reportUndoLevelFailure, once for a run of failures of one
    // reason; a written level ends the run.
    void undoLevelTaken(TakeResult result, int error);
    // Shows the failure undoLevelTaken kept, if any: at the end of a stroke
    // or command, never in the middle of one.
    bool undoLevelFailurePending() const { return !undoFailureMessage_.empty(); }
    void reportUndoLevelFailure();

private:
    void connectElementHandlers();
    // Refills the element list, focuses it, selects line `SelIndex` and
    // shows its name in `EditNameEsfera` (no selection handler runs).
    void fillElementList();
    std::string workFolder_;
    int undoWriteError_ = 0;          // reason of the last failed undo level, 0 after a written one
    std::string undoFailureMessage_;  // a failure not yet shown

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Creation (main_window.cpp) and layout (main_window_layout.cpp).
    void FormCreate();
    void buildLayout();
    void buildToolPanel();
    void buildFloatingPanels();
    void buildPaintPanel();
    void buildMenu();
    void connectHandlers();
    void layoutChrome();
    void clearEditorSurface();
    TPanel* floatingPanel(const char* name, QWidget* parent, QRect geometry);

    // Steps served by the GL layer and the loaders.
    void buildFont(int pixelHeight);
    void refreshScreenPoints(int element);
    void undoStep();
    // Draws the selected element's texture over the editor surface, at the
    // editor's size and with the paint colour of the four track bars; the
    // surface that was current stays current.
    void drawTextureEditor();
    // drawTextureEditor when the editor holds another element's texture.
    void ensureEditorShowsSelected();
    // Reads the editor surface (current) into the selected element's buffer
    // when the surface holds that element's texture; the buffer is then the
    // element's texture source.  False (nothing read) otherwise.
    bool readEditorIntoSelected();
    // The element whose texture the editor surface holds (-1: none, or a
    // picture that has changed since it was drawn).
    int editorHolds_ = -1;

    // The 3D view's mouse event as the stroke handlers take it, and what to
    // do after them.
    StrokeInput strokeInput(const QMouseEvent* e) const;
    void afterViewUpdate(const ViewUpdate& u);
    void refreshAllScreenPoints();
    void showResult(const MeshResult& result);

    // Panel drag steps shared by every floating panel.
    void dragStart(QMouseEvent* e);
    void dragMove(QWidget* panel, QMouseEvent* e);
    void dragEnd(QWidget* panel, QMouseEvent* e);

    Scene& scene_;
    std::string programFolder_;
    QWidget* splash_ = nullptr;
    std::future<PreparedModel> defaultModel_;  // read ahead by the start-up, taken by the creation
    std::unique_ptr<UiServices> ownServices_;
    SceneServices* services_ = nullptr;
    TFormAbout* FormAbout = nullptr;
    std::set<int> keysDown_;
    bool destroyed_ = false;
    bool creating_ = false;  // FormCreate is running
    bool shown_ = false;     // the window was shown once
    int redrawCount_ = 0;
    int framesDrawn_ = 0;
};

}  // namespace tavro
