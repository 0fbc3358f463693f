// The user's kit sets, stored in the user default "usersets": an array of
// entries {name, setid, circleref, squareref, triangleref, rectangleref,
// bgfilename, bgcolor, userkit YES, bgdarkhaloalpha 0.0}. The kit manager
// lists them after the factory sets, in record order, so record entry k is
// set table entry (factory sets) + k.
//
// Every change stores the whole array, synchronises the defaults (one atomic
// file write) and refreshes the kit manager's sets. An operation given a table
// index that is not a user set in the record does nothing. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/foundation/Value.h"

class UserKitSetRecord {
 public:
  // Longest name kept, in characters.
  static constexpr size_t kNameLength = 13;

  // The typed name without any "-", cut to its first 13 characters (never
  // inside a UTF-8 sequence).
  static std::string cleanname(const std::string& typed);
  // The record position of set table entry `tableindex` (the user sets listed
  // before it), or -1 when that entry is not a user set of the record.
  static int position(int tableindex);

  // Appends a set named from `typed` with the four current kits and the
  // background of the table index it will have.
  static void create(const std::string& typed);
  // The user set at `tableindex` takes the four current kits; its name, id
  // and background stay.
  static void update(int tableindex);
  // Removes the user set at `tableindex`.
  static void remove(int tableindex);
  // Refs the kit table no longer holds become the first set's refs of the
  // same family; stores only when one was replaced, refreshes the sets always.
  static void repair();

  // The stored array (empty when absent).
  static tarvo::Value read();

 private:
  static void store(const tarvo::Value& record);
  // Edits the entry of user set `tableindex` and stores the record; nothing
  // without a record or outside it.
  static void change(int tableindex, const std::function<void(tarvo::Value::ArrayType&, size_t)>& edit);
};
