#pragma once
// BinToDecimal and DecToBinary: a flow link stands for one bit, named after
// its weight ("1", "2", "4", ...). Links from the 32nd on would weigh 2^31 or
// more, which a number does not hold: they carry no weight.

class CKBehavior;

inline constexpr int kWeightedLinks = 31;

// After the author added links (the edited message): each new one is
// deleted and created again at the end under its weight's name, working on
// the list as it shifts, and the count of named links is kept in local
// parameter 0. Links beyond the weighted ones are reported.
void NameAddedLinks(CKBehavior *behavior, bool outputs);
