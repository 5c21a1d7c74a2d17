#pragma once

#include <string>

#include "app/api/RowList.h"

// Values one screen hands to the next for the life of the process. Main queue only; a restart
// of the session resets nothing.
class SaveData {
  public:
    SaveData() = delete;

    // The countdown's pair.
    static inline std::string timer = "0";
    static inline std::string message;

    // Registration.
    static inline std::string introducerMail;
    static inline std::string introducerId;
    static inline std::string allowHand;
    static inline std::string email;

    // The detail popup's heading and six title/detail rows; title1 also carries the chosen
    // shop item's id.
    static inline std::string title;
    static inline std::string title1, title2, title3, title4, title5, title6;
    static inline std::string detail1, detail2, detail3, detail4, detail5, detail6;

    // From the profile reply, for the plan screens. Before the first reply each list holds one
    // empty row.
    static inline RowList normalPlanSpin{Row{}};
    static inline RowList binaryPlanSpin{Row{}};
    static inline RowList leftPlanSpin{Row{}};
    static inline RowList rightPlanSpin{Row{}};
    static inline RowList binaryUserList{Row{}};
    static inline RowList leftUserList{Row{}};
    static inline RowList rightUserList{Row{}};
    static inline std::string userMail;

    // Back to the starting values (tests start each case from a fresh process's state).
    static void resetForTesting();
};
