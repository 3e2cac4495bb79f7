#pragma once
// The design window for tests whose user loads a spreadsheet in the profile window: no
// spreadsheet columns at the start, and afterwards none again and the profile dialogs, which
// live on, with plain data source lists for the next test.

#include "Window_Fixture.h"
#include "profile/ui/Profile_Dialog.h"
#include "profile/ui/Show_User_Profile.h"
#include "profile/ui/User_profile.h"
#include "series/Data_From_Excel.h"

namespace test_support {

class Spreadsheet_Window_Fixture : public Window_Fixture {
 protected:
  void SetUp() override {
    Window_Fixture::SetUp();
    Data_From_Excel::defaultInstance()->Set_Columns({});
  }
  void TearDown() override {
    Data_From_Excel::defaultInstance()->Set_Columns({});
    for (Profile_Dialog* d : {static_cast<Profile_Dialog*>(Show_User_Profile::defaultInstance()),
                              static_cast<Profile_Dialog*>(User_profile::defaultInstance())})
      d->Remove_Excel_in_Data_Source_Combo();
    Window_Fixture::TearDown();
  }
};

}  // namespace test_support
