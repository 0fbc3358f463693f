// Folds the accented vowels and the cedilla letter of French and its
// neighbours to their plain letters ("Éçñ" -> "Ecñ"): the table is ordered and
// deliberately short (ñ and ÿ stay). UTF-8 in and out.
#pragma once

#include <string>

namespace tarvo {

std::string foldAccents(const std::string& s);

}  // namespace tarvo
