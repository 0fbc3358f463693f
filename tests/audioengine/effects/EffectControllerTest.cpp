#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "EffectTestSupport.h"
#include "FakeEffectSlots.h"
#include "audioengine/effects/CDalek.h"
#include "audioengine/effects/EaseCurve.h"
#include "audioengine/effects/EffectController.h"
#include "audioengine/effects/TALPhaser.h"

namespace {
class EffectControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { controller.setSlotSource(&slots); }
  FakeEffectSlots slots;
  EffectController controller;
};
}  // namespace

TEST_F(EffectControllerTest, EffectTable) {
  struct Row {
    int index;
    const char* name;
    const char* p1;
    const char* p2;
    const char* groupName;
    bool stereo;
  };
  const Row rows[] = {
      {0, "Phaser", "Speed", "Depth", "Phaser", false},
      {1, "Robotizer", "Tone", "Speed", "Robotizer", false},
      {2, "Texturizer", "Speed", "Feedback", "Texturizer", false},
      {3, "Delay", "Speed", "Repeat", "Delay", false},
      {4, "Overdrive", "Distortion", "Crush", "Overdrive", false},
      {5, "Filter", "Frequency", "Resonance", "Filter", false},
      {6, "Compressor", "Ratio", "Threshold", "Compressor", false},
      {7, "Reverb", "Duration", "", "Reverb", false},
      {8, "Formant", "Vowel", "", "Formant", false},
      {9, "Dalek", "H-Freq", "V-Freq", "Dalek", false},
      {10, "FormSwep", "Frequency", "Resonance", "", false},
      {11, "CFX", nullptr, nullptr, "", true},
      {12, "Phaser", "Speed", "Depth", "", true},
  };
  for (const Row& r : rows) {
    for (int slot = 0; slot < 2; ++slot) {
      CFX* first = controller.preloadedEffect(slot, r.index, 0);
      CFX* second = controller.preloadedEffect(slot, r.index, 1);
      ASSERT_TRUE(first && second);
      EXPECT_NE(first, second);
      EXPECT_STREQ(first->effectName, r.name) << r.index;
      if (r.p1) {
        EXPECT_STREQ(first->param1Name, r.p1) << r.index;
        EXPECT_STREQ(first->param2Name, r.p2) << r.index;
      } else {
        EXPECT_EQ(first->param1Name, nullptr);
      }
      EXPECT_EQ(first->isStereo, r.stereo) << r.index;
    }
    EXPECT_EQ(controller.filterNames[static_cast<size_t>(r.index)], r.groupName) << r.index;
  }
  EXPECT_EQ(EffectController::getCFilterForEffect(13, 0), nullptr);
  EXPECT_EQ(EffectController::getCFilterForEffect(-1, 0), nullptr);
}

TEST_F(EffectControllerTest, SelectingLoadsAndAppliesTheSlotsParameters) {
  slots.slots[0].paramX = 1.0f;
  slots.slots[0].paramY = 0.0f;
  controller.setEffectWithFilter(0, 9);
  EXPECT_EQ(controller.currentFilterIndex(0), 9);
  EXPECT_EQ(slots.slots[0].filterIndex, 9);
  EXPECT_FALSE(slots.slots[0].isLoading);
  EXPECT_EQ(slots.slots[0].loadingWrites, 2);
  const auto pair = controller.activePair(0);
  EXPECT_EQ(pair.first, controller.preloadedEffect(0, 9, 0));
  EXPECT_EQ(pair.second, controller.preloadedEffect(0, 9, 1));
  for (CFX* fx : {pair.first, pair.second}) {
    EXPECT_NEAR(static_cast<CDalek*>(fx)->hFreq(), 2400.0f, 1e-2f);
    EXPECT_NEAR(static_cast<CDalek*>(fx)->vFreq(), 1.2f, 1e-3f);
  }
  controller.setEffectWithFilter(0, 12);
  EXPECT_EQ(controller.activePair(0).second, nullptr);
}

TEST_F(EffectControllerTest, ReselectingTheActiveEffectChangesNothing) {
  controller.setEffectWithFilter(0, 3);
  const int loads = slots.slots[0].loadingWrites, filters = slots.slots[0].filterWrites;
  controller.setEffectWithFilter(0, 3);
  EXPECT_EQ(slots.slots[0].loadingWrites, loads);
  EXPECT_EQ(slots.slots[0].filterWrites, filters);
}

TEST_F(EffectControllerTest, RejectsIndexesAndSlotsOutOfRange) {
  controller.setEffectWithFilter(0, 4);
  struct Case {
    int64_t slot, filter;
  };
  for (const Case& c : {Case{0, 13}, Case{0, -1}, Case{0, 1000}, Case{2, 4}, Case{-1, 4}}) {
    controller.setEffectWithFilter(c.slot, c.filter);
    EXPECT_EQ(controller.currentFilterIndex(0), 4);
    EXPECT_EQ(slots.slots[0].filterIndex, 4);
  }
  EXPECT_EQ(controller.currentFilterIndex(1), -1);
}

TEST_F(EffectControllerTest, SelectionWhileLoadingOrWithoutSessionIsIgnored) {
  slots.slots[1].isLoading = true;
  controller.setEffectWithFilter(1, 5);
  EXPECT_EQ(controller.currentFilterIndex(1), -1);
  slots.slots[1].isLoading = false;
  slots.session = false;
  controller.setEffectWithFilter(1, 5);
  EXPECT_EQ(controller.currentFilterIndex(1), -1);
  EXPECT_FALSE(controller.getParamNamesForEffect(1).has_value());
}

TEST_F(EffectControllerTest, UpdateWithSessionLoadsBothSlotsAndKeepsABadIndex) {
  slots.slots[0].filterIndex = 11;
  slots.slots[1].filterIndex = 6;
  controller.updateWithSession();
  EXPECT_EQ(controller.currentFilterIndex(0), 11);
  EXPECT_EQ(controller.currentFilterIndex(1), 6);
  EXPECT_FALSE(slots.slots[0].isLoading || slots.slots[1].isLoading);
  // A song file naming effect 13 or -1 leaves the slot as it is.
  slots.slots[0].filterIndex = 13;
  slots.slots[1].filterIndex = -1;
  controller.updateWithSession();
  EXPECT_EQ(controller.currentFilterIndex(0), 11);
  EXPECT_EQ(controller.currentFilterIndex(1), 6);
  EXPECT_FALSE(slots.slots[0].isLoading || slots.slots[1].isLoading);
}

TEST_F(EffectControllerTest, ParameterThreshold) {
  struct Case {
    float value;
    bool written;
  };
  const Case cases[] = {{0.505f, false}, {0.51f, false}, {0.52f, true}, {0.48f, true}, {NAN, false}};
  for (int effect : {9, 12}) {
    FakeEffectSlots fresh;
    EffectController ctl;
    ctl.setSlotSource(&fresh);
    ctl.setEffectWithFilter(0, effect);
    for (const Case& c : cases) {
      fresh.slots[0].paramX = 0.5f;
      ctl.setCFilterWithParamX(0, 0.5f);
      const int before = fresh.slots[0].xWrites;
      ctl.setEffectParamX(0, c.value);
      EXPECT_EQ(fresh.slots[0].xWrites - before, c.written ? 1 : 0) << effect << " " << c.value;
      EXPECT_FLOAT_EQ(fresh.slots[0].paramX, c.written ? c.value : 0.5f);
      const auto pair = ctl.activePair(0);
      if (effect == 9) {
        const float expected =
            c.written ? static_cast<float>((easeCurve(easeCurve(c.value)) * 0.999 + 0.001) * 2400.0)
                      : static_cast<float>((easeCurve(easeCurve(0.5)) * 0.999 + 0.001) * 2400.0);
        EXPECT_FLOAT_EQ(static_cast<CDalek*>(pair.first)->hFreq(), expected);
        EXPECT_FLOAT_EQ(static_cast<CDalek*>(pair.second)->hFreq(), expected);
      } else {
        const float expected = (c.written ? c.value : 0.5f) / 44100.0f * 6.2831852f;
        EXPECT_FLOAT_EQ(static_cast<TALPhaser*>(pair.first)->lfoStep(), expected);
      }
    }
  }
}

TEST_F(EffectControllerTest, DryWetAlwaysWritesAndOffTouchesNoEffect) {
  controller.setEffectWithFilter(0, 3);
  controller.setEffectDryWet(0, 1.0f - 0.001f);
  EXPECT_EQ(slots.slots[0].dryWetWrites, 1);
  EXPECT_FLOAT_EQ(slots.slots[0].dryWet, 0.999f);
  controller.setEffectOn(1, false);
  EXPECT_FALSE(slots.slots[1].isOn);
  controller.setEffectOn(0, true);
  EXPECT_TRUE(slots.slots[0].isOn);
}

TEST_F(EffectControllerTest, NamesAndGroups) {
  struct Case {
    int effect;
    int64_t group;
    std::string p1, p2;
  };
  const Case cases[] = {{9, 0, "Speed", "Mode"},
                        {11, -1, "Speed", "Mode"},
                        {4, 0, "Crush", "Distortion"},
                        {3, 0, "Repeat", "Time"},
                        {12, -1, "Speed", "Mode"}};
  for (const Case& c : cases) {
    controller.setEffectWithFilter(1, c.effect);
    EXPECT_EQ(controller.getEffectGroupIndex(1), c.group) << c.effect;
    const auto names = controller.getParamNamesForEffect(1);
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ((*names)[0], c.p1);
    EXPECT_EQ((*names)[1], c.p2);
  }
  EXPECT_EQ(controller.getGroupName(0), "KQ3");
  EXPECT_EQ(controller.getGroupName(1), "???");
  EXPECT_EQ(controller.getGroupName(-1), "???");
  EXPECT_EQ(controller.getFilterIndexesForGroup(1), nullptr);
  ASSERT_NE(controller.getFilterNamesForGroup(0), nullptr);
  EXPECT_EQ(controller.getFilterNamesForGroup(0)->at(2), "Reverb");
  EXPECT_EQ(controller.getCurrentPresetEffectFilterName(1), "");  // effect 12
  controller.setEffectWithFilter(1, 7);
  EXPECT_EQ(controller.getCurrentPresetEffectFilterName(1), "Reverb");
  EXPECT_EQ(controller.getEffectFilterNameForSession(0, &slots), "");  // never loaded
}

TEST_F(EffectControllerTest, RenderEntry) {
  // An unloaded slot leaves the buffers untouched.
  std::vector<float> l(512), r(512);
  effecttest::Noise noise(21);
  for (size_t i = 0; i < l.size(); ++i) l[i] = r[i] = noise.next(0.5f);
  const auto l0 = l;
  controller.CFilterRender.load()(controller, l.data(), r.data(), 1, 512);
  EXPECT_EQ(l, l0);
  EXPECT_EQ(r, l0);
  // A mono effect processes left and right with independent objects: the same
  // input gives the same output, buffer after buffer.
  for (int effect = 0; effect < 11; ++effect) {
    controller.setEffectWithFilter(0, effect);
    controller.setEffectOn(0, true);
    for (int b = 0; b < 4; ++b) {
      for (size_t i = 0; i < l.size(); ++i) l[i] = r[i] = noise.next(0.5f);
      controller.CFilterRender.load()(controller, l.data(), r.data(), 0, 512);
      ASSERT_EQ(l, r) << "effect " << effect;
    }
  }
  // Out-of-range slots are ignored.
  controller.CFilterRender.load()(controller, l.data(), r.data(), 2, 512);
  controller.CFilterRender.load()(controller, l.data(), r.data(), -1, 512);
}

TEST_F(EffectControllerTest, ParametersReachTheEffectsClamped) {
  controller.setEffectWithFilter(0, 9);
  controller.setCFilterWithParamX(0, 5.0f);
  EXPECT_NEAR(static_cast<CDalek*>(controller.activePair(0).first)->hFreq(), 2400.0f, 1e-2f);
  controller.setCFilterWithParamY(0, -5.0f);
  EXPECT_FLOAT_EQ(static_cast<CDalek*>(controller.activePair(0).first)->depth(), 1.0f);
}

TEST(EffectControllerInstance, SingletonAndReset) {
  EffectController& a = EffectController::instance();
  EXPECT_EQ(&a, &EffectController::instance());
  EffectController::resetForTests();
  EffectController& b = EffectController::instance();
  EXPECT_EQ(b.currentFilterIndex(0), -1);
  EffectController::resetForTests();
}
