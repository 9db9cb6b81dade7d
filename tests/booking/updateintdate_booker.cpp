// A second program instance booking one slot of "dates.tps" in a working folder, as another
// workstation would: updateintdate_booker <folder> <position> <last name>; or adding a person
// to "people.tps": updateintdate_booker <folder> person <last name> <first name>. Exit code 0
// when the record was written.

#include "data/records.h"
#include "data/text.h"
#include "platform/db/file.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    using namespace halvorin::data;
    if (argc == 5 && std::strcmp(argv[2], "person") == 0) {
        if (::chdir(argv[1]) != 0) {
            return 2;
        }
        platform::db::File people(people_definition());
        if (!people.open()) {
            return 3;
        }
        people.clear_record();
        People& p = people.record_as<People>();
        assign(p.lastname, argv[3]);
        assign(p.firstname, argv[4]);
        return people.add() ? 0 : 4;
    }
    if (argc != 4 || ::chdir(argv[1]) != 0) {
        return 2;
    }
    platform::db::File file(dates_definition());
    if (!file.open() || !file.get_at(std::atoll(argv[2]))) {
        return 3;
    }
    Dates& slot = file.record_as<Dates>();
    assign(slot.lastname, argv[3]);
    assign(slot.booked, "Y");
    std::memcpy(slot.holdnumber, slot.setuprecnumber, sizeof slot.holdnumber);
    blank(slot.setuprecnumber);
    assign(slot.opid, "Station Two");
    return file.put() ? 0 : 4;
}
