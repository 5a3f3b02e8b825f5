#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Scene;

// Draws the user interface of a scene with Dear ImGui and routes pointer input to it.
//
// Every active Button, Text and Image is drawn where its RectTransform puts it (in the rectangle of the
// nearest ancestor with one, or placed by a HorizontalLayout on its parent, then moved by the object's
// own local position in reference pixels, as an animation of it does; an image's picture turns with
// the object's rotation about z); objects without one
// are laid out automatically: buttons stacked at the bottom centre, texts and images at the top. A
// Text on a button's object (or under it) is the button's label, drawn in its own rectangle when it has
// a RectTransform. Images with a picture (and buttons whose image has one) draw it tinted by their
// colour, stretched with its edges kept or fitted; without a picture, vector shapes stand in (rounded
// plates, raised buttons, circles for the joystick). A press on a clickable button clicks
// it when released over it; a press anywhere else goes to the scene's active Joystick, which appears
// under the finger and is drawn while held. An Image marked as a raycast target (a full-screen blocker)
// stops a press on it from reaching what is drawn under it. Texts floating over the level (world
// space) are drawn first, under every other widget, as part of the scene.
//
// Needs a current ImGui context; Draw goes between ImGui::NewFrame and ImGui::Render. Layout and
// drawing reuse preallocated storage, so a steady frame allocates nothing.
class UiRenderer {
public:
    UiRenderer();
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // A picture as the drawing backend knows it: its texture (an ImGui texture id) and size in pixels;
    // id null when the picture cannot be had.
    struct Texture {
        void* id = nullptr;
        int width = 0, height = 0;
    };
    using TextureLookup = std::function<Texture(const std::string& sprite)>;
    // How images' pictures are found (by the window, which owns the GL textures). Without one, or for a
    // picture it cannot give, images draw as plain rounded rectangles in their colour.
    void SetTextureLookup(TextureLookup lookup);

    // Adds the interface fonts to the current ImGui context (before its font texture is built).
    void LoadFonts();

    // Pointer input in window pixels, y down from the top-left.
    void PointerDown(float x, float y);
    void PointerDrag(float x, float y);
    void PointerUp(float x, float y);

    // A second stick (arrow keys): a non-zero (x, y), x right and y up, pushes the joystick that way;
    // back to zero releases it. Ignored while a finger holds the stick.
    void KeyStick(float x, float y);

    // Lays out and draws the interface of `scene` on a window of width x height pixels.
    void Draw(Scene& scene, int width, int height);
    // Draws lines of text in a panel at the left, over everything (the frame-time overlay).
    void DrawOverlay(const char* text);

    bool stickHeld() const;
    // How many widgets the last Draw laid out.
    int widgetCount() const;
    // Where the last Draw put the button whose object has that name (window pixels, y down); false
    // when no such button was drawn.
    bool ButtonRect(const std::string& objectName, float& x, float& y, float& w, float& h) const;

    // Every widget the last Draw laid out, in drawing order: the object's path, "button", "text" or
    // "image", a button's interactable switch, the text shown, whether it is a label floating over the
    // level (drawn first, under the interface), and the rectangle (window pixels, y down).
    struct WidgetRect {
        std::string path, kind, text;
        bool interactable = false;
        bool worldSpace = false;
        float x = 0, y = 0, w = 0, h = 0;
    };
    std::vector<WidgetRect> Rects() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
