// MKitManager: the process-wide keeper of the sound kits and kit sets.
//
// A kit is six samples under one ref; a kit set names one kit for each of the
// four shape families (0 circle, 1 square, 2 triangle, 3 rectangle) plus a stage
// background. The kit table holds the 86 built-in kits in a fixed order (songs
// store kit indices, so the order is part of the song format) followed by the
// user kits of the user default "userkits"; the set table holds the 22 built-in
// sets followed by the user sets of "usersets". Loading a family's kit puts its
// six samples into the engine's slots 6 * family + 0..5.
//
// Every lookup by index is bounds-checked: outside the table it answers an empty
// string, an empty record or NO, and a family whose current index is outside the
// table is read as its fallback kit (the kit of set 0 for that family), the kit
// the next load of that family would store. An index past the table that a
// load replaced (a song's user kit whose record cannot be read) is kept for the
// song to store again, until a kit is chosen for that family or a new song
// resets the kits. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

class KitSampleLoader;
class KitSetBackgrounds;

class MKitManager {
 public:
  static constexpr int builtinKitsCount = 86;
  static constexpr int builtinSetsCount = 22;
  static constexpr int familySlots = 6;

  // An RGBA colour, components 0..1.
  struct Color {
    float r, g, b, a;
    bool operator==(const Color&) const = default;
  };

  static MKitManager& instance();
  // Forget the manager; the next instance() builds a fresh one.
  static void resetForTests();

  // Where the load operations send their samples (by default the audio engine)
  // and where the built-in sets take their backgrounds from (by default the
  // shell's lists). Neither is owned; null restores the default. Backgrounds are
  // read when the set table is built: wire them before the first instance(), or
  // call refreshsets() afterwards.
  static void setSampleLoader(KitSampleLoader* loader);
  static void setBackgrounds(const KitSetBackgrounds* backgrounds);

  // The first build of the tables (the start of a run) first removes what
  // stopped kit saves left (UserKitLeftovers).
  MKitManager();

  // Documents/.data/userkit/<ref>: the folder of a user kit; its samples lie
  // in the numbered folder its record names (see UserKitFolder).
  static std::string userkitfolder(const std::string& ref);

  void initkits();
  void refreshkits() { initkits(); }
  void initsets();
  void refreshsets() { initsets(); }

  void addkit(const std::string& ref, const std::string& name, const std::string& type);
  void addkit(const std::string& ref, const std::string& name, const tarvo::Value& userkit,
              const std::string& type);
  void addkitsset(const std::string& name, const std::string& setid, const std::string& circleref,
                  const std::string& squareref, const std::string& triangleref,
                  const std::string& rectangleref, const std::string& bgfilename, const std::string& bgcolor,
                  float bgdarkhaloalpha, bool userkit);

  // Applies set 0 and loads its four kits.
  void reset();

  int getkitscount() const { return static_cast<int>(kitsrefs_.size()); }
  int getsetscount() const { return static_cast<int>(kitssets_.size()); }
  // Index of the first kit with this ref, or -1.
  int getkitsrefindex(const std::string& ref) const;
  std::string getkitsrefatindex(int index) const;
  std::string getkitsnameatindex(int index) const;
  std::string getkitstypeatindex(int index) const;
  const tarvo::Value& getuserkitatindex(int index) const;
  bool kitisuserkit(int index) const;
  bool kitismelodic(int index) const;
  std::string getcurrentkitstypeforshapetype(int shapetype) const;
  bool kitismelodicforshapetype(int shapetype) const;
  std::string getsetsnameatindex(int index) const;
  Color getcolorwithkitindex(int index) const;

  void loadcurrentkits();
  // Empties the four families' slots: nothing plays until a stage opens, and
  // every stage that opens loads its kits (see kitsunloaded).
  void unloadcurrentkits();
  // True from unloadcurrentkits until the next loadcurrentkits.
  bool kitsunloaded() const { return kitsunloaded_; }
  void loadkitforindex(int index);
  void circleloadkit() { loadfamily(0); }
  void squareloadkit() { loadfamily(1); }
  void triangleloadkit() { loadfamily(2); }
  void rectangleloadkit() { loadfamily(3); }

  // The kit index a song stores for the family: the index past the table that
  // the family's last load replaced by its fallback, else the current index.
  int songkitindex(int family) const;

  // Properties: plain accessors, the setters store without checks (a family
  // setter also drops the index songkitindex kept for that family).
  std::vector<std::string>& kitsrefs() { return kitsrefs_; }
  std::vector<std::string>& kitsnames() { return kitsnames_; }
  std::vector<std::string>& kitscolors() { return kitscolors_; }
  std::vector<tarvo::Value>& kitssets() { return kitssets_; }
  std::vector<tarvo::Value>& kitsuserkits() { return kitsuserkits_; }
  std::vector<std::string>& kitstypes() { return kitstypes_; }
  const tarvo::Value& basicshapeimages() const { return basicshapeimages_; }
  int setkitindex() const { return setkitindex_; }
  int circlekitindex() const { return familyindex_[0]; }
  int squarekitindex() const { return familyindex_[1]; }
  int trianglekitindex() const { return familyindex_[2]; }
  int rectanglekitindex() const { return familyindex_[3]; }
  void setSetkitindex(int v) { setkitindex_ = v; }
  void setCirclekitindex(int v) { setfamilyindex(0, v); }
  void setSquarekitindex(int v) { setfamilyindex(1, v); }
  void setTrianglekitindex(int v) { setfamilyindex(2, v); }
  void setRectanglekitindex(int v) { setfamilyindex(3, v); }

 private:
  static int familyOf(int shapetype) { return shapetype >= 0 && shapetype <= 3 ? shapetype : 3; }
  // Inside all four kit arrays (the properties let callers change them one by one).
  bool validKit(int index) const;
  // The family's current index, or its fallback when the current one is outside the table.
  int effectivekitindex(int family) const;
  void loadfamily(int family);
  void setfamilyindex(int family, int index);

  std::vector<std::string> kitsrefs_, kitsnames_, kitstypes_, kitscolors_;
  std::vector<tarvo::Value> kitsuserkits_;
  std::vector<tarvo::Value> kitssets_;
  tarvo::Value basicshapeimages_;
  int setkitindex_ = 0;
  int familyindex_[4] = {0, 0, 0, 0};
  // Per family: the index past the table its last load replaced, or -1.
  int unresolvedindex_[4] = {-1, -1, -1, -1};
  bool kitsunloaded_ = false;
};
