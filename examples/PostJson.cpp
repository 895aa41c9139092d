// POST a JSON document built with nlohmann::json and read the JSON reply:
// the service answers 201 with the new item's id and the item it received.
//
//   post-json https://api.example.com/items

#include <Varnholt.h>

#include <exception>
#include <iostream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: post-json URL\n";
    return 2;
  }
  try {
    const nlohmann::json item = {
        {"name", "widget"}, {"tags", {"new", "blue"}}, {"price", 12.5}};
    const std::map<std::string, std::string> headers{
        {"Accept", "application/json"}};
    // The body goes out as application/json; dump() gives compact UTF-8.
    const auto [status, body] =
        Varnholt::doHttpRequestResponse("POST", argv[1], headers, item.dump());
    if (status != 201) {
      std::cerr << "expected 201 Created, got " << status << ": " << body
                << '\n';
      return 1;
    }
    const nlohmann::json created = nlohmann::json::parse(body);
    const nlohmann::json& received = created.at("received");
    std::cout << "created item " << created.at("id").get<int>() << ": "
              << received.at("name").get<std::string>() << ", tags";
    for (const nlohmann::json& tag : received.at("tags")) {
      std::cout << ' ' << tag.get<std::string>();
    }
    std::cout << ", price " << received.at("price").get<double>() << '\n';
  } catch (const nlohmann::json::exception& error) {
    // The reply was not the JSON we expected.
    std::cerr << "unexpected reply: " << error.what() << '\n';
    return 1;
  } catch (const std::exception& failure) {
    // No reply at all: the failure report names the reason.
    std::cerr << failure.what() << '\n';
    return 1;
  }
  return 0;
}
