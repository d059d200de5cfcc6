#pragma once

// Messages that more than one of the members' windows shows.
namespace members {
inline constexpr const char* kCardNumberTakenText = "新卡号已存在，请检查输入的卡号是否正确！";
inline constexpr const char* kMemberGoneReason = "该会员已被其他收银台注销";
inline constexpr const char* kCardNumberTooLongText = "卡号太长：最多16个字节（一个汉字算2个字节），请重新输入！";
}  // namespace members
