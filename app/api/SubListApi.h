#pragma once

#include <string>

#include "app/api/RowList.h"

// The sub-member list: records the service defines, which nothing sends or fills yet.
struct SubListSend {
    std::string req_type;
    std::string token;
    std::string id;
    std::string user;
    std::string number;
};

struct SubListReceived {
    std::string ok;
    std::string result;
    std::string result_code;
    std::string color;
    std::string result_count;
    RowList result_table;
};

// No operations yet.
struct SubListApi {};
