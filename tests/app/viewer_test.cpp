// The skin viewer: stepping through skins, the model chosen from the texture, missing skins.
#include <gtest/gtest.h>

#include "engine/gfx/renderer.hpp"
#include "scene/player_models.hpp"
#include "tests/app/app_harness.hpp"
#include "tests/engine/gfx/picture_writer.hpp"
#include "tests/support/switch_recorder.hpp"

namespace kribble::testing {
namespace {

// Checks how a skin's texture decides which of three player models is shown, and how the skin
// index moves. The fixture writes one PNG per listed layout into a temporary resources folder,
// named by its place in the list, and gives a controller the three models. A test then loads a
// skin by number, or sets the index and loads through it, and reads back the active flags, the
// materials and the log. Texture height and the alpha of one probe pixel make the difference
// between the layouts. The closing test uses the demo scene instead.
enum class Layout { Old, Classic, Slim, ClassicAlmostClear, Tall, Classic16BitFaintest, Slim16Bit };

// A 64 x 64 skin of 16-bit samples whose probe pixel has the given alpha (of 65535).
std::vector<uint8_t> Skin16Bit(uint16_t probeAlpha) {
  PngPicture picture;
  picture.width = 64;
  picture.height = 64;
  picture.bitDepth = 16;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // The probe is column 50, row 19 from the top.
      const uint16_t alpha = x == 50 && y == 19 ? probeAlpha : 0xFFFF;
      // Four samples per pixel, in the order red, green, blue, alpha, row by row from the top.
      picture.samples.insert(picture.samples.end(), {0x5A5A, 0x7878, 0xC8C8, alpha});
    }
  }
  return MakePng(picture);
}

// A skin texture of the layout, written as Skins/<index>.png.
void WriteSkin(const std::string& resources, int index, Layout layout) {
  std::filesystem::create_directories(resources + "/Skins");
  const std::string file = resources + "/Skins/" + std::to_string(index) + ".png";
  if (layout == Layout::Classic16BitFaintest || layout == Layout::Slim16Bit) {
    // An alpha of 1 in 65535 would become 0 if the sample were cut to 8 bits, and the skin would
    // then pass for a slim one. The pair 0 and 1 guards that border.
    ASSERT_TRUE(Storage::WriteAll(file, Skin16Bit(layout == Layout::Slim16Bit ? 0 : 1)).ok());
    return;
  }
  const int height = layout == Layout::Old ? 32 : (layout == Layout::Tall ? 128 : 64);
  Texture texture(64, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < 64; ++x) texture.SetPixel(x, y, {90, 120, 200, 255});
  }
  // The same probe pixel as in the 16-bit skin. Texture rows count from the bottom, so row 19 from
  // the top of 64 is 63 - 19 = 44.
  if (layout == Layout::Slim) texture.SetPixel(50, 44, {0, 0, 0, 0});
  if (layout == Layout::ClassicAlmostClear) texture.SetPixel(50, 44, {0, 0, 0, 1});
  auto png = texture.EncodePng();
  ASSERT_TRUE(png.ok());
  ASSERT_TRUE(Storage::WriteAll(file, *png).ok());
}

// A controller with the three models over a resources folder of its own.
class ViewerTest : public ::testing::Test {
 protected:
  void Build(std::vector<Layout> layouts) {
    // The files are named by position, so skin i in a test is layouts[i]. They are written before
    // the engine is built.
    for (size_t i = 0; i < layouts.size(); ++i) WriteSkin(resources_.path(), static_cast<int>(i), layouts[i]);
    test_.engine().Provide(std::make_unique<Resources>(resources_.path()));
    test_.Build([&](Engine& e) {
      PlayerModels models = BuildPlayerModels(e);
      models_ = models;
      ui_ = &e.CreateObject("UIMAnager").AddComponent<app::UIMAnager>();
      // The entries stay empty: the controller knows how many skins there are but has to read each
      // one from the folder.
      ui_->Skins.resize(layouts.size());
      ui_->player64x32 = models.player64x32;
      ui_->player64x64 = models.player64x64;
      ui_->playerSlim = models.playerSlim;
      ui_->MainCharacterObject = models.root;
      ui_->downloadButton = &e.CreateObject("ExportGallery");
      // Starts hidden, so a test that finds it on knows that a load switched it on.
      ui_->downloadButton->SetActive(false);
      // The splash counts as over, because this controller is given no splash objects to work
      // with.
      ui_->onWelcome = false;
    });
    // In the app the mode screen turns the root on; nothing here opens that screen, so the fixture
    // does it.
    models_.root->SetActive(true);
  }
  // The model on show, by name; "" when none or more than one.
  std::string ShownModel() {
    std::string shown;
    for (SceneObject* m : {models_.player64x32, models_.player64x64, models_.playerSlim}) {
      // Two or more active models give "several", which matches no model's name, so a comparison
      // with an expected name fails.
      if (m->activeSelf()) shown = shown.empty() ? m->name() : "several";
    }
    return shown;
  }
  Texture* TextureOn(SceneObject* model) {
    // The first body part stands for the whole model; TheTextureChoosesTheModel checks that all
    // six parts carry the same texture.
    return model->child(0).GetComponent<MeshRenderer>()->material->mainTexture.get();
  }

  TempDir resources_;
  TestEngine test_;
  PlayerModels models_;
  app::UIMAnager* ui_ = nullptr;
};

TEST_F(ViewerTest, TheTextureChoosesTheModel) {
  Build({Layout::Old, Layout::Classic, Layout::Slim, Layout::ClassicAlmostClear, Layout::Tall,
         Layout::Classic16BitFaintest, Layout::Slim16Bit});
  // In the order of the layouts above. Heights of 32 and 128 both give player64x32. At height 64
  // only a probe alpha of exactly 0 gives playerSlim; the faintest alpha above it, in 8 or 16
  // bits, still gives player64x64.
  const char* expected[] = {"player64x32", "player64x64", "playerSlim",  "player64x64",
                            "player64x32", "player64x64", "playerSlim"};
  for (int i = 0; i < 7; ++i) {
    ui_->LoadSkinDirect(i);
    EXPECT_EQ(ShownModel(), expected[i]) << "skin " << i;
    SceneObject* model = test_->FindObject(expected[i]).value();
    for (size_t k = 0; k < 6; ++k) {
      EXPECT_EQ(model->child(k).GetComponent<MeshRenderer>()->material->mainTexture, ui_->playerSkin) << k;
    }
    EXPECT_EQ(ui_->currentSkin, ui_->playerSkin);
    // Point filtering keeps the skin's pixels sharp instead of blending neighbours when it is
    // enlarged.
    EXPECT_EQ(ui_->playerSkin->filter(), FilterMode::Point);
  }
}

TEST_F(ViewerTest, TheModelsNotChosenKeepTheirTexture) {
  Build({Layout::Slim, Layout::Old});
  ui_->LoadSkinDirect(0);
  // Loading skin 1 must write to player64x32 alone, so the slim model should still hold this very
  // texture afterwards.
  Texture* slimSkin = TextureOn(models_.playerSlim);
  ui_->LoadSkinDirect(1);
  EXPECT_EQ(TextureOn(models_.playerSlim), slimSkin);
  EXPECT_NE(TextureOn(models_.player64x32), slimSkin);
}

TEST_F(ViewerTest, TheChosenModelIsShownFirstAndTheOthersHiddenInOrder) {
  std::vector<std::string> record;
  Build({Layout::Classic, Layout::Slim, Layout::Old});
  SceneObject* models[] = {models_.player64x32, models_.player64x64, models_.playerSlim};
  for (SceneObject* m : models) m->AddComponent<SwitchRecorder>(&record);
  // Showing comes before hiding, so there is no moment without a model. Each line begins with a
  // word of four letters and a space, which is why substr(5) below yields the name.
  const std::vector<std::string> expected[] = {
      {"show player64x64", "hide player64x32", "hide playerSlim"},
      {"show playerSlim", "hide player64x64", "hide player64x32"},
      {"show player64x32", "hide player64x64", "hide playerSlim"},
  };
  for (int i = 0; i < 3; ++i) {
    // The chosen model starts hidden and the others shown, so that every step leaves a line.
    for (SceneObject* m : models) m->SetActive(m->name() != expected[i][0].substr(5));
    // Drops the lines that the set-up just wrote, leaving those of the load.
    record.clear();
    ui_->LoadSkinDirect(i);
    EXPECT_EQ(record, expected[i]) << "skin " << i;
  }
  // Off, so that the engine's teardown writes nothing into the record, which goes first.
  for (SceneObject* m : models) m->SetActive(false);
}

TEST_F(ViewerTest, ABodyPartWithoutAMaterialGetsOneWithTheSkin) {
  Build({Layout::Classic});
  MeshRenderer* arm = models_.player64x64->child(3).GetComponent<MeshRenderer>();
  // The load must create a material where there is none, rather than skip the part or fail on it.
  arm->material = nullptr;
  ui_->LoadSkinDirect(0);
  ASSERT_NE(arm->material, nullptr);
  EXPECT_EQ(arm->material->mainTexture, ui_->playerSkin);
  EXPECT_EQ(ShownModel(), "player64x64");
}

TEST_F(ViewerTest, NextWrapsFromTheLastSkinAndPreviousStopsAtTheFirst) {
  Build({Layout::Old, Layout::Classic, Layout::Slim});
  ui_->LoadSkinWithIndex();
  EXPECT_TRUE(ui_->downloadButton->activeSelf());
  // Three skins from index 0: two steps reach the last, the third wraps to 0 and the fourth gives
  // 1.
  const int expectedAfterNext[] = {1, 2, 0, 1};
  for (int expected : expectedAfterNext) {
    ui_->NextSkinLoad();
    EXPECT_EQ(ui_->currentSkinIndex, expected);
  }
  ui_->PreviousSkinLoad();
  EXPECT_EQ(ui_->currentSkinIndex, 0);
  const auto shown = ui_->currentSkin;
  // Already at 0, so this must neither wrap to 2 nor change the texture on show.
  ui_->PreviousSkinLoad();
  EXPECT_EQ(ui_->currentSkinIndex, 0);
  EXPECT_EQ(ui_->currentSkin, shown);
}

TEST_F(ViewerTest, AnIndexOutOfRangeWrapsIntoIt) {
  Build({Layout::Old, Layout::Classic, Layout::Slim});
  // An index past the end goes to the first skin and is not reduced by the count: 7 modulo 3 would
  // be 1. An index below zero, here -4, goes to the last, 2.
  ui_->currentSkinIndex = 7;
  ui_->LoadSkinWithIndex();
  EXPECT_EQ(ui_->currentSkinIndex, 0);
  ui_->currentSkinIndex = -4;
  ui_->LoadSkinWithIndex();
  EXPECT_EQ(ui_->currentSkinIndex, 2);
  EXPECT_EQ(ShownModel(), "playerSlim");
}

TEST_F(ViewerTest, AMissingSkinLogsAnErrorAndLeavesTheViewerAsItWas) {
  Build({Layout::Old, Layout::Slim});
  ui_->LoadSkinDirect(1);
  // The list grows but no Skins/2.png is written, so index 2 is in range and the failure comes
  // from the read.
  ui_->Skins.resize(3);  // one more skin than there are resources
  const auto shown = ui_->currentSkin;
  ui_->currentSkinIndex = 2;
  ui_->LoadSkinWithIndex();
  EXPECT_TRUE(test_.log().Contains("LoadSkinDirect: the skin Skins/2 cannot be loaded"));
  EXPECT_EQ(ui_->currentSkin, shown);
  EXPECT_EQ(ShownModel(), "playerSlim");
}

TEST_F(ViewerTest, WithoutSkinsTheSaveButtonIsHidden) {
  Build({});
  // Switched on by hand, so that finding it off shows the load hid it.
  ui_->downloadButton->SetActive(true);
  ui_->LoadSkinWithIndex();
  EXPECT_FALSE(ui_->downloadButton->activeSelf());
  EXPECT_FALSE(ui_->currentSkin);
  // Stepping on with no skins has no index to wrap to and must leave the button hidden.
  ui_->NextSkinLoad();
  EXPECT_FALSE(ui_->downloadButton->activeSelf());
}

TEST(ViewerScene, TheDemoSkinsCoverAllThreeLayouts) {
  AppHarness app;
  app.Build();
  std::set<std::string> shown;
  app.ui().SelectMode(0);
  for (size_t i = 0; i < app.ui().Skins.size(); ++i) {
    for (const char* model : {"player64x32", "player64x64", "playerSlim"}) {
      // The model is noted before the click, so the first skin counts and each skin is seen once;
      // the last click wraps round.
      if (app.Object(model).activeSelf()) shown.insert(model);
    }
    app.Click("NextSkinLoad");
  }
  EXPECT_GE(app.ui().Skins.size(), 6u);
  EXPECT_EQ(shown, (std::set<std::string>{"player64x32", "player64x64", "playerSlim"}));
}

}  // namespace
}  // namespace kribble::testing
