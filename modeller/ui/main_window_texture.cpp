// The texture commands that do not paint: the mapping radio groups and the
// texture panel's "Load Texture", "New Texture", "UV unwrap" and "Save
// Image".  The panel's buttons draw into the editor surface whatever the
// pointer crossed to reach them, and leave current the surface that was.
#include "bmp_writer.h"
#include "gl_headers.h"
#include "gl_panel.h"
#include "main_window.h"
#include "radio_group.h"
#include "surface.h"
#include "texture_layout.h"
#include "texture_paint.h"
#include "textures.h"

namespace tavro {

void TFormMain::RadioTiposClick()
{
    if (TGeosphera* mesh = SelectedLiveMesh(scene_))
        RemapTextureCoordinates(*mesh, RadioTipos->ItemIndex(), RadioEixo->ItemIndex(), scene_.MapType,
                                scene_.MapAxis);
    redraw();
}

void TFormMain::ButTextureClick()
{
    TGeosphera* mesh = SelectedLiveMesh(scene_);
    if (mesh && OpenPicture.Execute(this) && !OpenPicture.FileName.isEmpty()) {
        const std::string name = OpenPicture.FileName.toStdString();
        scene_.EditTexture = mesh->tex;
        mesh->load = 1;
        SetElementPicture(scene_, scene_.SelIndex, name);
        scene_.CurrentTex = int32_t(mesh->tex);
        const CurrentPanelScope editor(PanelCentroTex);
        if (editor.ok()) {
            glEnable(GL_TEXTURE_2D);
            currentSurface().bindTexture(mesh->tex);
            LoadTexture(scene_, name, scene_.EditTexture);
        }
        // With `load` now 1 this loads the picture once more, into the
        // element's own texture, and shows it over the surface.
        drawTextureEditor();
    }
    redraw();
    update();
}

void TFormMain::SpeedOnlyTexClick()
{
    {
        const CurrentPanelScope editor(PanelCentroTex);
        if (editor.ok()) {
            ClearSurfaceWhite();
            // The white surface is the selected element's texture now.
            editorHolds_ = scene_.SelIndex;
            readEditorIntoSelected();
            PanelCentroTex->present();
        }
    }
    redraw();
}

void TFormMain::SpeedUVWrapClick()
{
    const CurrentPanelScope editor(PanelCentroTex);
    if (!editor.ok()) return;
    ensureEditorShowsSelected();  // the lines go over the selected element's texture
    DrawUVLayout(scene_, PanelCentroTex->pixelWidth(), PanelCentroTex->pixelHeight(), paintColour());
    PanelCentroTex->present();
}

void TFormMain::SpeedSaveClick()
{
    if (!SavePicture1.Execute(this) || SavePicture1.FileName.isEmpty()) return;
    const std::string target = SaveImageFileName(SavePicture1.FileName.toStdString());
    const int w = PanelCentroTex->pixelWidth(), h = PanelCentroTex->pixelHeight();
    const size_t bytes = size_t(w) * size_t(h) * 3;
    const int s = scene_.SelIndex;
    std::string error;
    if (s < 0 || size_t(s) >= scene_.TexturePixels.size() || scene_.TexturePixels[size_t(s)].empty() ||
        scene_.TexturePixels[size_t(s)][0].size() < bytes) {
        error = "The selected element has no texture to save.";
    } else {
        SaveSurfaceBmp(target, w, h, scene_.TexturePixels[size_t(s)][0], error);
    }
    if (!error.empty()) services_->showError(error, "Error");
}

}  // namespace tavro
