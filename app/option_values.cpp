#include "app/option_values.h"

#include "format/message_text.h"

namespace zk {

bool readComponentList(std::string_view option, std::string_view text, ComponentList &list,
                       std::string &failure) {
  const auto refuse = [&](std::string_view reason) {
    failure = "option " + std::string(option) + " " + quoted(text) + ": " + std::string(reason) +
              "; give letters from " + std::string(kPreparedComponentLetters) +
              ", each at most once";
    return false;
  };
  list = ComponentList{};
  if (text.empty())
    return refuse("no component");
  for (const char letter : text) {
    if (componentColumn(letter) == 0)
      return refuse("unknown component " + quoted({&letter, 1}));
    if (list.holds(letter))
      return refuse("component " + quoted({&letter, 1}) + " given twice");
    list.letters[list.count++] = letter;
  }
  return true;
}

bool readOutputRequest(const CommandOptions &options, OutputRequest &request,
                       std::string &failure) {
  request = OutputRequest{};
  request.sacDirectory = options.sacDirectory;
  request.sectionFile = options.sectionFile;
  if (options.sacComponents == nullptr)
    return true;
  if (options.sacDirectory == nullptr) {
    failure = "option --sac-components needs --sac DIR, the directory of the SAC files it chooses";
    return false;
  }
  return readComponentList("--sac-components", options.sacComponents, request.sacComponents,
                           failure);
}

} // namespace zk
