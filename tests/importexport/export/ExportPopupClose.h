// Closing the export popup as a user does who lets the take go: its close
// button's notification, then Drop on the question it asks about a take sent
// nowhere.
#pragma once

#include <gtest/gtest.h>

#include "importexport/ImportExportNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Strings.h"

namespace exporttest {

inline void closeDroppingTheTake() {
  tarvo::NotificationCenter::defaultCenter().post(ImportExportNotifications::kMbuttonTouchupExportClose);
  tarvo::AlertView* question = tarvo::AlertView::current();
  ASSERT_NE(question, nullptr) << "a take sent nowhere is dropped only after a question";
  EXPECT_EQ(question->title(), tarvo::Strings::localized("Export - Drop title"));
  question->dismiss(1);  // Drop
}

}  // namespace exporttest
