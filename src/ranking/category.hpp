#pragma once

namespace zelto {

// The three things a user is ranked by, in the order the run takes them.
enum class Category { kUploads, kCalls, kPosts };

}  // namespace zelto
