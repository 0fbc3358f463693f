// Removes, at the start of a run and before any kit is read, what a stopped
// kit save left in Documents/.data/userkit: numbered sample folders no record
// names (from a save stopped before its record, or after it and before the
// old folder went), folders and samples still marked ".part", the samples of
// a kit stored before the numbered folders once its record names one, and a
// new kit whose record was never written. Only what a save makes is touched:
// a folder that no record names goes only when it holds the mark of an
// unfinished new kit or nothing at all, and a kit whose record names a folder
// that is missing (or is a link) keeps its files. Links are never followed nor
// removed, and nothing is removed that holds a sample a record names, wherever
// the record's folder leads. Main thread only.
#pragma once

class UserKitLeftovers {
 public:
  // Reads the kit records from the user defaults.
  static void remove();
};
