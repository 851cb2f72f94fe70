# Makes docs/coverage.md from llvm-cov's report (the first file, its rows
# sorted by name) and the hand-kept reasons (the second). Run by
# scripts/coverage.
BEGIN {
  # The stages from the top of the run down, as README.md's Architecture
  # draws them.
  split("src/run/ src/bulletin/ src/ranking/ src/common/ src/platform/ src/platform/posix/", order, " ")
  what["src/run/"] = "main, --help and --version, the run sequence, banner, clean-up"
  what["src/bulletin/"] = "the bulletin stage and its two writers"
  what["src/ranking/"] = "extraction, rankings, totals, top fifteen"
  what["src/common/"] = "Check and the failure stop, the failure in words, zelto.cfg, the census, records"
  what["src/platform/"] = "what every system shares: record files, the bulletin replaced whole, the lock, the failure seam"
  what["src/platform/posix/"] = "the POSIX system: its table of calls, console, signals, errors"
}
function pct(covered, total) { return total == 0 ? "-" : sprintf("%.1f%%", 100 * covered / total) }
function left(missed, total, what) { return missed " of " total " " what }
function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
FNR == 1 { part++ }
part == 1 {
  if (NF != 10 || $2 !~ /^[0-9]+$/) next
  name = $1
  if (name == "TOTAL") { tf = $2; tfm = $3; tl = $5; tlm = $6; tb = $8; tbm = $9; next }
  if (index(name, root "/") == 1) name = substr(name, length(root) + 2)
  else if (name !~ /^src\//) name = "src/" name
  files[++nfiles] = name
  fn[name] = $2; fnm[name] = $3; ln[name] = $5; lnm[name] = $6; br[name] = $8; brm[name] = $9
  next
}
part == 2 {
  if ($0 ~ /^## /) {
    key = substr($0, 4); sections[++nsec] = key
    n = split(key, names, /, /)
    for (i = 1; i <= n; i++) { k = trim(names[i]); keyed[k] = nsec; keys[nsec, i] = k }
    nkeys[nsec] = n
    next
  }
  if (nsec == 0) { if (!(comment)) preamble = preamble $0 "\n" } else body[nsec] = body[nsec] $0 "\n"
  next
}
END {
  # The hand-kept file opens with a comment for its keepers, not the page's.
  sub(/^<!--([^-]|-[^-])*-->\n+/, "", preamble)
  print "# What the tests reach, and what is left, and why"
  print ""
  print "<!-- Made by scripts/coverage from the report it measures and the reasons in"
  print "docs/coverage-reasons.md: edit the reasons there, then run scripts/coverage. -->"
  print ""
  sub(/\n+$/, "\n", preamble)
  printf "%s\n", preamble
  print "## What each stage's tests reach"
  print ""
  print "Of the POSIX build on Linux, every process the suite starts counted; a"
  print "branch or two comes and goes between runs (see above)."
  print ""
  print "| Stage | What | Lines | Branches | Functions |"
  print "|---|---|---:|---:|---:|"
  for (i = 1; i <= nfiles; i++) {
    f = files[i]; d = f; sub(/[^\/]*$/, "", d)
    if (!(d in sl)) found_stage[d] = 1
    sl[d] += ln[f]; slm[d] += lnm[f]; sb[d] += br[f]; sbm[d] += brm[f]; sf[d] += fn[f]; sfm[d] += fnm[f]
  }
  for (i = 1; i in order; i++) { stages[++nstages] = order[i]; listed[order[i]] = 1 }
  for (d in found_stage) if (!(d in listed)) stages[++nstages] = d
  for (i = 1; i <= nstages; i++) {
    d = stages[i]
    if (!(d in sl)) continue
    printf "| `%s` | %s | %s | %s | %s |\n", d, what[d], pct(sl[d] - slm[d], sl[d]), pct(sb[d] - sbm[d], sb[d]),
      pct(sf[d] - sfm[d], sf[d])
  }
  printf "| all of `src/` | | %s | %s | %s |\n", pct(tl - tlm, tl), pct(tb - tbm, tb), pct(tf - tfm, tf)
  print ""
  print "Each file:"
  print ""
  print "| File | Lines | Branches | Functions |"
  print "|---|---:|---:|---:|"
  for (i = 1; i <= nfiles; i++) {
    f = files[i]
    printf "| `%s` | %s | %s | %s |\n", f, pct(ln[f] - lnm[f], ln[f]), pct(br[f] - brm[f], br[f]), pct(fn[f] - fnm[f], fn[f])
  }
  print ""
  print "## What is left, and why"
  print ""
  # Each file to the section that names it, else to the one that names its
  # nearest folder.
  for (i = 1; i <= nfiles; i++) {
    f = files[i]; s = 0
    if (f in keyed) s = keyed[f]
    else for (d = f; sub(/[^\/]*\/?$/, "", d) && d != "";) if (d in keyed) { s = keyed[d]; break }
    owner[f] = s
  }
  for (s = 1; s <= nsec; s++) {
    if (sections[s] == "Windows") continue
    print "### " sections[s]
    print ""
    lines = ""
    for (i = 1; i <= nfiles; i++) {
      f = files[i]
      if (owner[f] != s || (lnm[f] == 0 && brm[f] == 0)) continue
      lines = lines (lines == "" ? "" : "; ") sprintf("`%s`, %s and %s", f, left(lnm[f], ln[f], "lines"), left(brm[f], br[f], "branches"))
    }
    if (lines == "") print "*Left: nothing.*"
    else print "*Left: " lines ".*"
    print ""
    for (i = 1; i <= nkeys[s]; i++) {
      k = keys[s, i]; found = 0
      for (j = 1; j <= nfiles; j++) if (files[j] == k || (k ~ /\/$/ && index(files[j], k) == 1)) found = 1
      if (!found) { printf "(`%s` is not in the report: the reasons name a file that has moved.)\n\n", k; stale = stale " " k }
    }
    b = body[s]; sub(/^\n+/, "", b); sub(/\n+$/, "\n", b)
    printf "%s\n", b
  }
  unexplained = ""
  for (i = 1; i <= nfiles; i++) {
    f = files[i]
    if (owner[f] == 0 && (lnm[f] > 0 || brm[f] > 0))
      unexplained = unexplained sprintf("- `%s`: %s, %s left.\n", f, left(lnm[f], ln[f], "lines"), left(brm[f], br[f], "branches"))
  }
  if (unexplained != "") {
    print "### Left without a reason written"
    print ""
    printf "%s\n", unexplained
  }
  for (s = 1; s <= nsec; s++) if (sections[s] == "Windows") { print "## Windows"; b = body[s]; sub(/\n+$/, "\n", b); printf "%s", b }
  if (stale != "") print "coverage: the reasons name what the report has not:" stale > "/dev/stderr"
  if (unexplained != "") print "coverage: files with lines or branches left and no reason: see docs/coverage.md" > "/dev/stderr"
}
