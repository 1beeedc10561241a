#include "Office.h"

#include "model/Xml.h"

// Requests of programs, signed in: whatever is asked, the program can read the answer.
void takeIn(std::string_view text)
{
    static Office office;
    auto request = Office::request(text);
    request.headers.emplace_back("Authorization", "Basic YTpvZiB0aGlzIHJ1bg=="); // "a:of this run"
    const auto reply = office.answer(request);
    office.setBack();
    MUST(reply.status == 200 || reply.status == 404 || reply.status == 409 || reply.status == 410 ||
         reply.status == 500);
    MUST(model::xml::Document::parse(fuzz::bytes(reply.body)));
}
