// Text made of styled parts, rendered plain for pipes and files or with ANSI styling for terminals.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::cli {

enum class Style { plain, header, error, literal, valid, invalid };

class StyledText {
 public:
  StyledText& add(std::string_view text, Style style = Style::plain);
  StyledText& add(const StyledText& other);

  std::string plain() const;
  // Each styled part wrapped in its escape sequence and a reset.
  std::string ansi() const;

 private:
  std::vector<std::pair<Style, std::string>> parts_;
};

}  // namespace platform::cli
