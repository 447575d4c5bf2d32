// The maker's web page: the text of the window's link and the address it opens. The desktop
// metainfo is filled from this line at build time, so the address is written here only.
#pragma once

namespace quorvanel {

inline constexpr char webAddress[] = "https://quorvanel.example/";

}  // namespace quorvanel
