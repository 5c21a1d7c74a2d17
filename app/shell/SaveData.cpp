/*
 * Puts the shared hand-over values back to their initial state by hand, so a field added to
 * SaveData has to be listed here to be reset too.
 */
#include "app/shell/SaveData.h"

void SaveData::resetForTesting() {
    timer = "0";
    for (auto* text : {&message, &introducerMail, &introducerId, &allowHand, &email, &title,
                       &title1, &title2, &title3, &title4, &title5, &title6, &detail1, &detail2,
                       &detail3, &detail4, &detail5, &detail6, &userMail})
        text->clear();
    for (auto* list : {&normalPlanSpin, &binaryPlanSpin, &leftPlanSpin, &rightPlanSpin,
                       &binaryUserList, &leftUserList, &rightUserList})
        *list = RowList{Row{}};
}
