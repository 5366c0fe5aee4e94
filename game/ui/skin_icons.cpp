/*
 * Builds an off-stage model and a render texture for each skin that has both a model and an icon
 * name, publishes the texture as a sprite and draws the model through a private camera. Awake
 * builds and shoots once; Start launches the routine that waits a frame, shoots again and destroys
 * the models, while textures and sprites stay until OnDestroy. The steps share shots_, whose index
 * is the skin's position in the storage list. When Awake returns early camera_ stays null, and
 * Start and Shoot then do nothing.
 */
#include "game/ui/skin_icons.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/render_texture.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/sprite.h"
#include "game/characters/skin.h"
#include "game/characters/skin_storage.h"

namespace game {

void SkinIcons::Reflect(engine::Reflector& r) {
    r.Field("iconSize", iconSize);
    r.Field("studioPosition", studioPosition);
    r.Field("spacing", spacing);
    r.Field("cameraDistance", cameraDistance);
    r.Field("cameraHeight", cameraHeight);
    r.Field("fieldOfView", fieldOfView);
    r.Field("yaw", yaw);
    r.Field("background", background);
}

void SkinIcons::Awake() {
    const SkinStorage* storage = SkinStorage::Game();
    if (!storage) {
        engine::Log::Error("The skin icons find no skin list");
        return;
    }
    if (!engine::GraphicsDevice::available()) {
        engine::Log::Info("No GPU context: the skin icons stay blank");
        return;
    }
    // Authored sizes are forced into range before any texture is made: 10 becomes 16 and 5000
    // becomes 2048.
    const int size = std::clamp(iconSize, 16, 2048);

    engine::GameObject* studio = gameObject()->CreateChild("Studio");
    studio->transform().SetPosition(studioPosition);
    engine::GameObject* lens = studio->CreateChild("IconCamera");
    engine::Camera* cam = lens->AddComponent<engine::Camera>();
    // Drawn only on demand (Shoot), never with the frame's cameras.
    cam->SetEnabled(false);
    cam->SetFieldOfView(std::clamp(fieldOfView, 5.0f, 120.0f));
    cam->SetNearClipPlane(0.1f);
    // Uses the same 0.5 lower bound as Shoot, so the far plane stays 3 m behind the aim point: 4.6
    // m for a distance of 1.6.
    cam->SetFarClipPlane(std::max(cameraDistance, 0.5f) + 3.0f);
    cam->SetClearFlags(engine::CameraClearFlags::SolidColor);
    cam->SetBackgroundColor(background);
    camera_ = cam;

    int i = 0;
    for (const SkinData& skin : storage->skinsData) {
        Shot shot;
        shot.sprite = skin.Icon;
        const Skin* model = skin.hand.Get();
        if (!skin.Icon.empty() && model) {
            shot.texture = engine::RenderTexture::Make({.width = size,
                                                        .height = size,
                                                        .format = engine::TextureFormat::RGBA8,
                                                        .depthBits = 24});
            // A texture that cannot be created is dropped again, so the skin gets neither sprite
            // nor model and Picture returns nullptr for it.
            if (shot.texture && shot.texture->Create()) {
                // The sprite shares the texture object, so later renders show up in it without
                // registering it again.
                engine::ui::Sprite::Register(std::make_shared<engine::ui::Sprite>(
                    engine::ui::SpriteDef{.name = skin.Icon,
                                          .shape = engine::ui::SpriteShape::Texture,
                                          .texture = shot.texture}));
                // The offset counts skipped skins too. With the default values skin 2 stands 8 m
                // along x from studioPosition and is turned 180 + 20 = 200 degrees about y.
                const engine::Vec3 feet = studioPosition + engine::Vec3(spacing * i, 0, 0);
                // Facing -Z, toward the camera, as the hub's character faces its
                // camera: the stage's light falls on the front.
                shot.model = engine::Instantiate(*model->gameObject(), feet,
                                                 engine::math::Euler({0, 180 + yaw, 0}), studio);
            } else {
                shot.texture.reset();
            }
        }
        // Added even when the skin has no picture; leaving it out would shift the index of every
        // later skin and make Picture return the wrong one.
        shots_.push_back(std::move(shot));
        ++i;
    }
    // A first picture in the rest pose, so no frame shows an undrawn texture.
    Shoot();
}

void SkinIcons::Start() {
    if (!itShoot && camera_) itShoot = StartRoutine(DoShoot());
}

engine::Routine SkinIcons::DoShoot() {
    // The copies wake in their rest pose; their animators pose them this frame.
    co_await engine::NextFrame{};
    Shoot();
    // The models are needed only for the two shots. With the references reset, a later Shoot skips
    // these entries and their pictures stay as they are.
    for (Shot& shot : shots_) {
        if (shot.model) engine::Destroy(shot.model.Get());
        shot.model.Reset();
    }
}

void SkinIcons::Shoot() {
    engine::Camera* cam = camera_.Get();
    if (!cam || !engine::GraphicsDevice::available()) return;
    engine::RenderService& renderer = engine::RenderService::Get();
    for (Shot& shot : shots_) {
        if (!shot.texture || !shot.model) continue;
        const engine::Vec3 aim =
            shot.model->transform().position() + engine::Vec3(0, cameraHeight, 0);
        // The camera stands on the -Z side of the aim point and looks along +Z. By default a model
        // at y = -2000 is aimed at y = -1998.42, from 1.6 m away.
        cam->transform().SetPosition(aim - engine::Vec3(0, 0, std::max(cameraDistance, 0.5f)));
        cam->transform().SetRotation(engine::math::LookRotation({0, 0, 1}));
        cam->SetTargetTexture(shot.texture);
        renderer.Render(*cam);
    }
    cam->SetTargetTexture(nullptr);
}

// The caller shares ownership, so a returned texture outlives this component if it is still held.
std::shared_ptr<engine::RenderTexture> SkinIcons::Picture(int id) const {
    if (id < 0 || id >= static_cast<int>(shots_.size())) return nullptr;
    return shots_[static_cast<size_t>(id)].texture;
}

void SkinIcons::OnDestroy() {
    for (const Shot& shot : shots_) {
        // A skin without a texture registered no sprite here, so its name is left alone.
        if (!shot.texture) continue;
        // Only the sprite this component made: another may have replaced it since.
        auto current = engine::ui::Sprite::Find(shot.sprite);
        if (current && current->texture() == shot.texture)
            engine::ui::Sprite::Unregister(shot.sprite);
    }
    shots_.clear();
}

}  // namespace game
