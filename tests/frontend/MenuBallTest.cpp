// The XOrb on the screens that show one: the paint and tuning shops'
// previews, the arcade reward and the career theme carry the ball's pieces
// as the ball in play does, built over a small ball model on a null card and
// cleared when the screen goes; the tuning shop's ball goes back to the
// origin as the screen leaves.
#include "ScreenDriver.h"
#include "core/FileSystem.h"
#include "fixtures/Bytes.h"
#include "fixtures/ModelBank.h"
#include "fixtures/SpriteBanks.h"
#include "frontend/ArcadeReward.h"
#include "frontend/CareerTheme.h"
#include "frontend/Customise.h"
#include "frontend/Tuning.h"
#include "render/Material.h"
#include "render/NullDeviceCard.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace frontend_test;

// A quad at height z with its normals along z.
fixtures::BANK_MESH Plate(float z)
{
    fixtures::BANK_MESH mesh;
    // Each vertex is written as a position followed by a normal, so the format has to name these
    // two and nothing else.
    mesh.format = fixtures::BANK_FVF_XYZ | fixtures::BANK_FVF_NORMAL;
    for (auto [x, y] : {std::pair{-0.3f, -0.3f}, {0.3f, -0.3f}, {0.3f, 0.3f}, {-0.3f, 0.3f}})
        mesh.AddVertex({x, y, z, 0, 0, 1});
    // Two triangles share the diagonal from corner 0 to corner 2.
    mesh.indices = {0, 1, 2, 0, 2, 3};
    mesh.subMeshes = {{0, 0, 6, {}, 0}};
    return mesh;
}

// A core with two numbered plates: two pieces.
fixtures::MODEL_BANK BallBank()
{
    fixtures::MODEL_BANK bank;
    bank.materials = {fixtures::PlainMaterial("Shell")};
    fixtures::BANK_ENTITY core;
    core.name = "Core";
    core.mesh = Plate(0.0f);
    // Children are positions in bank.entities, where the core is 0 and the plates 1 and 2, so the
    // order of the list below matters. The subtree count of 3 takes in the core itself.
    core.children = {1, 2};
    core.subtreeCount = 3;
    fixtures::BANK_ENTITY first, second;
    first.name = "Part01";
    first.mesh = Plate(1.0f);
    second.name = "Part02";
    second.mesh = Plate(-1.0f);
    bank.entities = {core, first, second};
    return bank;
}

// Holds what the screens need to build a ball: a null card, a temporary folder as the file
// system's path and a model in the controller's slot 0.
class MenuBallTest : public ScreenDriverTest {
protected:
    void SetUp() override
    {
        card = render_test::MakeNullDeviceCard(script, {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8});
        ScreenDriverTest::SetUp();
        // The process id keeps test runs going on at the same time out of each other's folder.
        root = std::filesystem::temp_directory_path() / ("menu-ball-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "Menus");
        const std::vector<fixtures::SPRITE_IMAGE> cloud = {{fixtures::RGBA_IMAGE::Filled(8, 8, 0xFFFFFFFFu)}};
        fixtures::WriteFile((root / "Menus" / "Cloud.spr").string(),
                            fixtures::SpriteBankFile(fixtures::PackSprites(cloud, 64)));
        fixtures::WriteFile((root / "ball.3df").string(), fixtures::WriteModelBank(BallBank()));
        FileSystem.FileErrorCallback = nullptr;
        // Old paths are dropped first, so that relative names such as "ball.3df" are looked up in
        // the temporary folder. This has to come before the Load below.
        FileSystem.ClearPaths();
        FileSystem.Path(root.c_str());
        MenuController.xorbs[0].Load("ball.3df", false);
        MenuController.xorbs[0].Build();
    }
    void AfterScreens() override
    {
        MenuController.xorbs[0].Free();
        ScreenDriverTest::AfterScreens();
    }
    void TearDown() override
    {
        // The card goes only after the entities and materials have been freed, and the folder
        // last, once the file system has let go of its files.
        ScreenDriverTest::TearDown();
        FileSystem.ClearPaths();
        FileSystem.ReleaseAll();
        FreeEntities();
        FreeMaterials();
        render_test::RemoveNullCard(card);
        std::filesystem::remove_all(root);
    }

    platform::NULL_GRAPHICS_SCRIPT script;
    VIDEO_CARD* card = nullptr;
    std::filesystem::path root;
};

TEST_F(MenuBallTest, EveryScreenThatShowsTheBallBuildsItsPiecesAndClearsThemWhenItGoes)
{
    SaveData.profiles[0].parts[0] = 0;
    // The screens keep their ball in different members, two in preview and two in view, so each
    // row brings its own accessors. They downcast unchecked and must only be given the screen made
    // by the same row.
    struct SHOWN {
        const char* screen;
        std::function<MENU*()> make;
        std::function<XORB_PIECES&(MENU*)> pieces;
        std::function<INSTANCE&(MENU*)> ball;
    };
    const SHOWN cases[] = {
        {"paint shop", [] { return new MENU_CUSTOMISE(0); },
         [](MENU* m) -> XORB_PIECES& { return static_cast<MENU_CUSTOMISE*>(m)->preview.pieces; },
         [](MENU* m) -> INSTANCE& { return static_cast<MENU_CUSTOMISE*>(m)->preview.ball; }},
        {"tuning shop", [] { return new MENU_TUNING(false); },
         [](MENU* m) -> XORB_PIECES& { return static_cast<MENU_TUNING*>(m)->preview.pieces; },
         [](MENU* m) -> INSTANCE& { return static_cast<MENU_TUNING*>(m)->preview.ball; }},
        {"arcade reward", [] { return new MENU_ARCADE_COMPLETE(0, false); },
         [](MENU* m) -> XORB_PIECES& { return static_cast<MENU_ARCADE_COMPLETE*>(m)->view.pieces; },
         [](MENU* m) -> INSTANCE& { return static_cast<MENU_ARCADE_COMPLETE*>(m)->view.ball; }},
        {"career theme", [] { return new MENU_CAREER_COMPLETE(-1, 0); },
         [](MENU* m) -> XORB_PIECES& { return static_cast<MENU_CAREER_COMPLETE*>(m)->view.pieces; },
         [](MENU* m) -> INSTANCE& { return static_cast<MENU_CAREER_COMPLETE*>(m)->view.ball; }},
    };
    for (const SHOWN& c : cases) {
        SCOPED_TRACE(c.screen);
        MENU* screen = c.make();
        screen->Activate();
        screen->Update(false, FRAME);
        // A reference into the screen, so the checks after Deactivate see the same object; it is
        // good only until the delete.
        XORB_PIECES& pieces = c.pieces(screen);
        // Part01 and Part02 count, the core does not. The test stops here on a mismatch because
        // the first piece is read below.
        ASSERT_EQ(pieces.pieces.count, 2);
        EXPECT_EQ(pieces.ball, &c.ball(screen));
        EXPECT_EQ(pieces.pieces[0]->node, c.ball(screen).FindNode("Part01"));
        screen->Deactivate();
        EXPECT_EQ(pieces.pieces.count, 0);
        EXPECT_EQ(pieces.ball, nullptr);
        EXPECT_EQ(c.ball(screen).nodes.count, 0);
        delete screen;
    }
}

TEST_F(MenuBallTest, TheTuningShopsBallGoesBackToTheOriginOnBackAndOnAccept)
{
    for (int key : {KEY_ESCAPE, KEY_RETURN}) {
        SCOPED_TRACE(key);
        auto* screen = Open(new MENU_TUNING(false));
        Frame();
        const INSTANCE& ball = screen->preview.ball;
        // Node 0 must exist before its position is read.
        ASSERT_GT(ball.nodes.count, 0);
        // Starting 6 away from the origin makes the zero checks below prove that the ball was
        // moved.
        EXPECT_NEAR(ball.GetPos(0).z, 6.0f, 1e-4f) << "in front of the camera";
        // The high bit marks a key as held; it is down for a single frame.
        keyboard->keys[key] = 0x80;
        Frame();
        keyboard->keys[key] = 0;
        // The screen is still the outgoing one here, so the reference to its ball can still be
        // read.
        EXPECT_EQ(MenuController.Outgoing(), screen) << "leaving";
        const VECTOR at = ball.GetPos(0), turn = ball.GetRot(0);
        // Only x, y and z are measured, and the zero must be exact.
        EXPECT_EQ(VECTOR(at.x, at.y, at.z).Length(), 0.0f);
        EXPECT_EQ(VECTOR(turn.x, turn.y, turn.z).Length(), 0.0f);
        Settle();
    }
}

} // namespace
