// The names of the work files, in the current directory, in the order they
// are made and deleted.
#pragma once

namespace zelto::work_file {

inline constexpr const char* kUploadStats = "ul.dat";
inline constexpr const char* kCallStats = "call.dat";
inline constexpr const char* kPostStats = "post.dat";
inline constexpr const char* kUploadRanking = "ulqsort.dat";
inline constexpr const char* kCallRanking = "calqsort.dat";
inline constexpr const char* kPostRanking = "posqsort.dat";
inline constexpr const char* kTotals = "totalq.dat";
inline constexpr const char* kTopFifteen = "top15q.dat";

inline constexpr const char* kWorkFiles[] = {
    kUploadStats, kCallStats, kPostStats, kUploadRanking, kCallRanking, kPostRanking, kTotals, kTopFifteen,
};

}  // namespace zelto::work_file
