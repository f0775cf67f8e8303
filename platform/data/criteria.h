// Criteria of Filter and Find, and the column list of Sort, evaluated on fetched rows.
//   criteria   := term { OR term }
//   term       := factor { AND factor }
//   factor     := "(" criteria ")" | column op value
//   column     := name | [name]
//   op         := = | <> | < | > | <= | >= | LIKE
//   value      := 'text' (inner apostrophes doubled) | "text" | #date# | number | NULL
// LIKE patterns take * or % for any run of characters and ? or _ for one; they ignore case, as "=" does.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/data/engine.h"

namespace Ado::detail {

class Criteria {
 public:
  virtual ~Criteria() = default;
  // Throws ComError (kInvalidArgument) for malformed text or an unknown column.
  static std::unique_ptr<Criteria> Parse(const CString& text, const std::vector<ColumnMeta>& columns);
  virtual bool Matches(const std::vector<Value>& row) const = 0;
};

// "a, b DESC" -> (column index, descending) pairs.
std::vector<std::pair<int, bool>> ParseSort(const CString& text, const std::vector<ColumnMeta>& columns);

bool LikeMatch(const CString& text, const CString& pattern);

}  // namespace Ado::detail
