#!/usr/bin/env python3
"""Writes the exact system-call skeleton of one zelto run: a static C program
that makes the very system calls the run made, in its order, with the same
arguments and sizes, and computes nothing. Timed beside zelto in the same
board folder (bench/lean), it is the floor of what the run asks of the
kernel: what zelto costs beyond it is its loading, its own computation and
its page faults.

  bench/skeleton.py [options] BOARD PROGRAM [ARGUMENT...]

    -o FILE.c         the C program (default: skeleton.c in the current folder)
    --binary FILE     also compile it, gcc -O2 -static, to FILE
    --trace FILE      keep strace's record of the run in FILE
    --stopwatch PATH  start the run through bench/stopwatch, as bench/lean
                      times it (a session of its own, no terminal, standard
                      input and output on /dev/null): the descriptors the run
                      finds open are then the ones of a timed run
    --count           print the number of calls after start-up and the
                      counts of each call, one "COUNT NAME" a line

The run is made once in BOARD under `strace -f -qq -X raw -k`: raw numbers
for every flag and mode, and the call stack of each call. The skeleton
starts at the first call with the program's own `main` (or one of its
static constructors) on its stack, so that the dynamic loader's work and the
C library's start-up are left out (the skeleton, linked static, has a
start-up of its own, the cheapest there is); it ends with the run's
exit_group.

What each call becomes:
  - descriptors are those the skeleton's own calls return, mapped from the
    traced numbers (also in "/proc/self/fd/N" paths);
  - a read of N bytes reads N into a buffer of N; a write of N writes N
    bytes (zeros or what was read before: the bytes themselves are not
    kept); status calls, listings and the like fill a scratch buffer;
  - a call that failed in the trace is made too, and must fail alike;
  - every result the board decides (byte counts, errors, flags, listings)
    is checked against the trace: a skeleton that meets a board in another
    state stops at once with exit status 3, naming the call, so it cannot be
    timed by mistake in the wrong folder;
  - signal handlers the run installed become one empty handler of the
    skeleton's, with the same mask and flags;
  - brk grows and shrinks the skeleton's own break by the same amounts,
    mmap maps the same sizes where the kernel places them, and a mapping of
    a file has each of its pages read once by the skeleton (what a program
    that maps a file must do to read it).

Since it replays in a folder, it must run in a folder in the state of the
traced run: the same board folder, left by a run as it found it (bulletins
present, work files removed, the board's lock file present). bench/lean
traces after a first run and replays in that very folder.

Any call not known here fails the generator, naming the call.
"""
import argparse
import errno
import os
import re
import struct
import subprocess
import sys
import tempfile

AT_FDCWD = -100


class Unknown(Exception):
    pass


# ---- Reading strace's lines ----

def split_call(text):
    """'name(args) = ret' -> (name, [arg texts], ret text)."""
    m = re.match(r'([a-z_0-9]+)\(', text)
    if not m:
        raise Unknown('cannot read the line: ' + text)
    name = m.group(1)
    i = m.end()
    depth = 0
    args = []
    start = i
    while i < len(text):
        c = text[i]
        if c == '"':
            i += 1
            while text[i] != '"':
                i += 2 if text[i] == '\\' else 1
        elif c == '<' and i > 0 and text[i - 1].isdigit():
            # strace -y: the path of a descriptor, "3</path>" or "3</path>(deleted)"
            i = text.index('>', i)
            if text.startswith('>(deleted)', i):
                i += len('(deleted)')
        elif c == '/' and text.startswith('/*', i):
            i = text.index('*/', i) + 1
        elif c in '{[':
            depth += 1
        elif c in '}]':
            depth -= 1
        elif c == ',' and depth == 0:
            args.append(text[start:i].strip())
            start = i + 1
        elif c == ')' and depth == 0:
            last = text[start:i].strip()
            if last or args:
                args.append(last)
            rest = text[i + 1:].strip()
            if not rest.startswith('='):
                raise Unknown('no result in the line: ' + text)
            return name, args, rest[1:].strip()
        i += 1
    raise Unknown('unfinished line: ' + text)


def uncomment(arg):
    return re.sub(r'/\*.*?\*/', '', arg).strip()


def c_string(arg):
    """A strace string argument -> bytes (a truncated one is refused)."""
    arg = uncomment(arg)
    if not arg.startswith('"'):
        raise Unknown('not a string: ' + arg)
    out = bytearray()
    i = 1
    while arg[i] != '"':
        c = arg[i]
        if c == '\\':
            n = arg[i + 1]
            simple = {'n': 10, 't': 9, 'r': 13, 'v': 11, 'f': 12, '"': 34, '\\': 92, 'a': 7, 'b': 8}
            if n in simple:
                out.append(simple[n])
                i += 2
            elif n == 'x':
                out.append(int(arg[i + 2:i + 4], 16))
                i += 4
            else:
                m = re.match(r'[0-7]{1,3}', arg[i + 1:])
                out.append(int(m.group(0), 8))
                i += 1 + len(m.group(0))
        else:
            out += c.encode()
            i += 1
    if arg[i + 1:].startswith('...'):
        raise Unknown('a truncated path: ' + arg)
    return bytes(out)


def number(arg):
    arg = uncomment(arg)
    if arg == 'NULL':
        return 0
    if re.fullmatch(r'-?0[0-7]+', arg):
        return int(arg, 8)
    try:
        return int(arg, 0)
    except ValueError:
        raise Unknown('not a number: ' + arg) from None


def signals(arg):
    """'[1 2 15]' or '~[...]' -> the kernel's 64-bit mask."""
    arg = uncomment(arg)
    inverted = arg.startswith('~')
    body = arg.lstrip('~').strip('[]').split()
    mask = 0
    for s in body:
        if not s.isdigit():
            raise Unknown('a signal set not in numbers: ' + arg)
        mask |= 1 << (int(s) - 1)
    return (~mask & (2**64 - 1)) if inverted else mask


def result(ret):
    """'3', '0x8800 (flags ...)', '-1 ENOENT (...)', '?' -> (value, errno or 0)."""
    if ret.startswith('?'):
        return None, 0
    m = re.match(r'(-1) ([A-Z0-9]+)', ret)
    if m:
        code = getattr(errno, m.group(2), None)
        if code is None:
            raise Unknown('an error not known here: ' + ret)
        return -1, code
    return int(ret.split()[0], 0), 0


def is_static(program):
    """Whether the ELF program has no dynamic loader (no PT_INTERP)."""
    with open(program, 'rb') as f:
        head = f.read(64)
        if head[:4] != b'\x7fELF' or head[4] != 2:
            return False
        little = head[5] == 1
        order = '<' if little else '>'
        phoff, = struct.unpack(order + 'Q', head[32:40])
        phentsize, phnum = struct.unpack(order + 'HH', head[54:58])
        for k in range(phnum):
            f.seek(phoff + k * phentsize)
            kind, = struct.unpack(order + 'I', f.read(4))
            if kind == 3:  # PT_INTERP
                return False
    return True


def read_trace(path, program):
    """The calls from the first one the program's own code makes: a list of
    (name, args, ret) for the run, and the count of calls before it."""
    own = os.path.realpath(program)
    calls = []
    pids = set()
    for line in open(path, encoding='latin-1'):
        line = line.rstrip('\n')
        if line.startswith(' > '):
            if calls:
                calls[-1][3].append(line[3:])
            continue
        m = re.match(r'(\d+) +(.*)$', line)
        if not m:
            raise Unknown('cannot read the line: ' + line)
        pids.add(m.group(1))
        text = m.group(2)
        if text.startswith('---') or text.startswith('+++'):
            raise Unknown('a signal or an exit in the trace: ' + text)
        if 'unfinished ...' in text or 'resumed>' in text:
            raise Unknown('an interrupted call in the trace: ' + text)
        if text.startswith('exit_group('):
            name, args, ret = 'exit_group', [text[len('exit_group('):text.index(')')]], '?'
        else:
            name, args, ret = split_call(text)
        calls.append((name, args, ret, []))
    if len(pids) > 1:
        raise Unknown('the run made processes or threads: the trace holds %d' % len(pids))

    def is_own(frame):
        if not frame.startswith(own + '('):
            return False
        symbol = frame[len(own) + 1:]
        return symbol.startswith('main+') or symbol.startswith('_GLOBAL__sub_I_')

    start = next((i for i, c in enumerate(calls) if any(is_own(f) for f in c[3])), None)
    if start is None and is_static(own):
        # A static program's stacks are not unwound past the C library's
        # call; its start-up ends with the one mprotect that makes its
        # relocated data read-only, before main.
        start = next((i + 1 for i, c in enumerate(calls) if c[0] == 'mprotect'), None)
    if start is None:
        raise Unknown('no call with %s main on its stack: is it stripped, or is strace '
                      'without stack traces (-k)?' % own)
    return [c[:3] for c in calls[start:]], start


# ---- Writing the C program ----

class Writer:
    def __init__(self):
        self.lines = []
        self.biggest = 1
        self.listing = 4096
        self.maps = []          # (traced address, length, index in the skeleton's table)
        self.traced_break = None

    def emit(self, s):
        self.lines.append(s)

    def fd(self, arg):
        n = number(arg)
        if n == AT_FDCWD:
            return str(AT_FDCWD)
        if n < 0 or n >= 4096:
            return str(n)
        return 'F(%d)' % n

    def path(self, arg):
        arg = uncomment(arg)
        if arg == 'NULL':
            return '(const char*)0'
        p = c_string(arg)
        m = re.fullmatch(rb'/proc/self/fd/(\d+)', p)
        if m:
            return 'ProcFd(%s)' % self.fd(m.group(1).decode())
        return c_literal(p)

    def out(self, size=4096):
        self.listing = max(self.listing, size)
        return 'listing'

    def buffer(self, size):
        self.biggest = max(self.biggest, size)
        return 'buffer'

    def mapped(self, address):
        for traced, length, k in self.maps:
            if traced <= address < traced + length:
                return 'M(%d) + %d' % (k, address - traced)
        raise Unknown('a mapping made before the run: 0x%x' % address)


def c_literal(data):
    out = '"'
    for b in data:
        if b in (34, 92):
            out += '\\' + chr(b)
        elif 32 <= b < 127 and b != 63:
            out += chr(b)
        else:
            out += '\\%03o' % b
    return out + '"'


def timespecs(arg):
    arg = uncomment(arg)
    if arg == 'NULL':
        return None
    pairs = re.findall(r'tv_sec=(-?\d+), tv_nsec=(\d+)', arg)
    if len(pairs) != 2:
        raise Unknown('times not read: ' + arg)
    return pairs


def translate(w, index, name, args, ret):
    """One call -> C text; 'check' says how its result is compared."""
    value, error = result(ret)
    a = args
    check = 'equal'      # or 'fd' (a new descriptor), 'none'
    new_fd = None
    s = None

    def need(n, m=None):
        if not (n <= len(a) <= (m if m is not None else n)):
            raise Unknown('%s with %d arguments' % (name, len(a)))

    if name in ('openat',):
        need(3, 4)
        mode = number(a[3]) if len(a) > 3 else 0
        s = 'syscall(SYS_openat, %s, %s, %d, 0%o)' % (w.fd(a[0]), w.path(a[1]), number(a[2]), mode)
        check = 'fd'
    elif name == 'open':
        need(2, 3)
        mode = number(a[2]) if len(a) > 2 else 0
        s = 'syscall(SYS_open, %s, %d, 0%o)' % (w.path(a[0]), number(a[1]), mode)
        check = 'fd'
    elif name in ('dup',):
        need(1)
        s = 'syscall(SYS_dup, %s)' % w.fd(a[0])
        check = 'fd'
    elif name in ('dup2', 'dup3'):
        need(2, 3)
        extra = ', %d' % number(a[2]) if name == 'dup3' else ''
        s = 'syscall(SYS_%s, %s, %d%s)' % (name, w.fd(a[0]), number(a[1]), extra)
        check = 'fd'
    elif name in ('read', 'write'):
        need(3)
        n = number(a[2])
        s = 'syscall(SYS_%s, %s, %s, %d)' % (name, w.fd(a[0]), w.buffer(n), n)
    elif name in ('pread64', 'pwrite64'):
        need(4)
        n = number(a[2])
        s = 'syscall(SYS_%s, %s, %s, %d, %dL)' % (name, w.fd(a[0]), w.buffer(n), n, number(a[3]))
    elif name == 'close':
        need(1)
        s = 'syscall(SYS_close, %s)' % w.fd(a[0])
    elif name in ('fstat',):
        need(2)
        s = 'syscall(SYS_fstat, %s, %s)' % (w.fd(a[0]), w.out())
        check = 'error'
    elif name in ('stat', 'lstat'):
        need(2)
        s = 'syscall(SYS_%s, %s, %s)' % (name, w.path(a[0]), w.out())
        check = 'error'
    elif name == 'newfstatat':
        need(4)
        s = 'syscall(SYS_newfstatat, %s, %s, %s, %d)' % (w.fd(a[0]), w.path(a[1]), w.out(), number(a[3]))
        check = 'error'
    elif name == 'statx':
        need(5)
        s = 'syscall(SYS_statx, %s, %s, %d, %d, %s)' % (
            w.fd(a[0]), w.path(a[1]), number(a[2]), number(a[3]), w.out())
        check = 'error'
    elif name == 'fcntl':
        need(2, 3)
        if len(a) == 3 and uncomment(a[2]).startswith('{'):
            raise Unknown('fcntl with a structure: ' + a[2])
        arg = number(a[2]) if len(a) == 3 else 0
        s = 'syscall(SYS_fcntl, %s, %d, %d)' % (w.fd(a[0]), number(a[1]), arg)
        if number(a[1]) in (0, 1030):     # F_DUPFD, F_DUPFD_CLOEXEC
            check = 'fd'
    elif name == 'poll':
        # The run's one look at which descriptors are open: 0 up to the count,
        # each with no events asked (strace shows only the first of them).
        need(3)
        count = number(a[1])
        shown = [int(x) for x in re.findall(r'fd=(-?\d+)', a[0])]
        if shown != list(range(len(shown))) or len(shown) > count or 'events=0' not in a[0] or \
                re.search(r'events=[^0]', a[0]):
            raise Unknown('poll of other descriptors or events: ' + a[0][:80])
        s = '({static struct pollfd p[%d]; for (int i = 0; i < %d; ++i) p[i].fd = i; ' \
            'syscall(SYS_poll, p, %d, %d);})' % (count, count, count, number(a[2]))
    elif name == 'flock':
        need(2)
        s = 'syscall(SYS_flock, %s, %d)' % (w.fd(a[0]), number(a[1]))
    elif name in ('fsync', 'fdatasync', 'syncfs', 'fchdir'):
        need(1)
        s = 'syscall(SYS_%s, %s)' % (name, w.fd(a[0]))
    elif name in ('rename', 'link', 'symlink'):
        need(2)
        s = 'syscall(SYS_%s, %s, %s)' % (name, w.path(a[0]), w.path(a[1]))
    elif name == 'renameat':
        need(4)
        s = 'syscall(SYS_renameat, %s, %s, %s, %s)' % (w.fd(a[0]), w.path(a[1]), w.fd(a[2]), w.path(a[3]))
    elif name in ('renameat2', 'linkat'):
        need(5)
        s = 'syscall(SYS_%s, %s, %s, %s, %s, %d)' % (
            name, w.fd(a[0]), w.path(a[1]), w.fd(a[2]), w.path(a[3]), number(a[4]))
    elif name == 'symlinkat':
        need(3)
        s = 'syscall(SYS_symlinkat, %s, %s, %s)' % (w.path(a[0]), w.fd(a[1]), w.path(a[2]))
    elif name in ('unlink', 'rmdir', 'chdir'):
        need(1)
        s = 'syscall(SYS_%s, %s)' % (name, w.path(a[0]))
    elif name == 'unlinkat':
        need(3)
        s = 'syscall(SYS_unlinkat, %s, %s, %d)' % (w.fd(a[0]), w.path(a[1]), number(a[2]))
    elif name in ('mkdir', 'chmod', 'access'):
        need(2)
        s = 'syscall(SYS_%s, %s, %d)' % (name, w.path(a[0]), number(a[1]))
    elif name in ('mkdirat', 'faccessat'):
        need(3)
        s = 'syscall(SYS_%s, %s, %s, %d)' % (name, w.fd(a[0]), w.path(a[1]), number(a[2]))
    elif name in ('fchmodat', 'faccessat2'):
        need(3, 4)
        flags = number(a[3]) if len(a) > 3 else 0
        call = 'SYS_faccessat2' if name == 'faccessat2' else 'SYS_fchmodat'
        s = 'syscall(%s, %s, %s, %d, %d)' % (call, w.fd(a[0]), w.path(a[1]), number(a[2]), flags)
    elif name == 'getdents64':
        need(3)
        n = number(a[2])
        s = 'syscall(SYS_getdents64, %s, %s, %d)' % (w.fd(a[0]), w.out(n), n)
    elif name == 'fchmod':
        need(2)
        s = 'syscall(SYS_fchmod, %s, %d)' % (w.fd(a[0]), number(a[1]))
    elif name == 'fchown':
        need(3)
        s = 'syscall(SYS_fchown, %s, %d, %d)' % (w.fd(a[0]), number(a[1]), number(a[2]))
    elif name in ('chown', 'lchown'):
        need(3)
        s = 'syscall(SYS_%s, %s, %d, %d)' % (name, w.path(a[0]), number(a[1]), number(a[2]))
    elif name == 'fchownat':
        need(5)
        s = 'syscall(SYS_fchownat, %s, %s, %d, %d, %d)' % (
            w.fd(a[0]), w.path(a[1]), number(a[2]), number(a[3]), number(a[4]))
    elif name in ('fgetxattr', 'getxattr', 'lgetxattr'):
        need(4)
        n = number(a[3])
        first = w.fd(a[0]) if name == 'fgetxattr' else w.path(a[0])
        s = 'syscall(SYS_%s, %s, %s, %s, %d)' % (name, first, w.path(a[1]), w.out(max(n, 1)), n)
    elif name in ('flistxattr', 'listxattr', 'llistxattr'):
        need(3)
        n = number(a[2])
        first = w.fd(a[0]) if name == 'flistxattr' else w.path(a[0])
        s = 'syscall(SYS_%s, %s, %s, %d)' % (name, first, w.out(max(n, 1)), n)
    elif name in ('fsetxattr', 'setxattr', 'lsetxattr'):
        need(5)
        n = number(a[3])
        first = w.fd(a[0]) if name == 'fsetxattr' else w.path(a[0])
        s = 'syscall(SYS_%s, %s, %s, %s, %d, %d)' % (name, first, w.path(a[1]), w.buffer(n), n, number(a[4]))
    elif name in ('fremovexattr', 'removexattr', 'lremovexattr'):
        need(2)
        first = w.fd(a[0]) if name == 'fremovexattr' else w.path(a[0])
        s = 'syscall(SYS_%s, %s, %s)' % (name, first, w.path(a[1]))
    elif name == 'utimensat':
        need(4)
        times = timespecs(a[2])
        if times is None:
            t = '(struct timespec*)0'
        else:
            t = '(struct timespec[2]){{%sL, %sL}, {%sL, %sL}}' % (times[0] + times[1])
        s = 'syscall(SYS_utimensat, %s, %s, %s, %d)' % (w.fd(a[0]), w.path(a[1]), t, number(a[3]))
    elif name == 'ftruncate':
        need(2)
        s = 'syscall(SYS_ftruncate, %s, %dL)' % (w.fd(a[0]), number(a[1]))
    elif name == 'truncate':
        need(2)
        s = 'syscall(SYS_truncate, %s, %dL)' % (w.path(a[0]), number(a[1]))
    elif name == 'lseek':
        need(3)
        s = 'syscall(SYS_lseek, %s, %dL, %d)' % (w.fd(a[0]), number(a[1]), number(a[2]))
    elif name == 'fallocate':
        need(4)
        s = 'syscall(SYS_fallocate, %s, %d, %dL, %dL)' % (w.fd(a[0]), number(a[1]), number(a[2]), number(a[3]))
    elif name == 'fadvise64':
        need(4)
        s = 'syscall(SYS_fadvise64, %s, %dL, %dL, %d)' % (w.fd(a[0]), number(a[1]), number(a[2]), number(a[3]))
    elif name == 'rt_sigprocmask':
        need(4)
        new = 'Mask(%#xUL)' % signals(a[1]) if uncomment(a[1]) != 'NULL' else '(void*)0'
        old = 'oldmask' if uncomment(a[2]) != 'NULL' else '(void*)0'
        s = 'syscall(SYS_rt_sigprocmask, %d, %s, %s, %d)' % (number(a[0]), new, old, number(a[3]))
    elif name == 'rt_sigaction':
        need(4)
        act = uncomment(a[1])
        if act == 'NULL':
            new = '(struct sigaction*)0'
        else:
            m = re.fullmatch(r'\{sa_handler=(\S+), sa_mask=(~?\[[^\]]*\]), sa_flags=(\S+?)(, sa_restorer=\S+)?\}', act)
            if not m:
                raise Unknown('rt_sigaction with ' + act)
            handler = number(m.group(1))
            h = {0: 'SIG_DFL', 1: 'SIG_IGN'}.get(handler, 'Handler')
            flags = number(m.group(3)) & ~0x04000000   # the C library sets SA_RESTORER itself
            new = 'Action(%s, %#xUL, %#x)' % (h, signals(m.group(2)), flags)
        old = 'oldaction' if uncomment(a[2]) != 'NULL' else '(struct sigaction*)0'
        # Through the C library, which gives the kernel its restorer: one call.
        s = 'sigaction(%d, %s, %s)' % (number(a[0]), new, old)
        check = 'error'
    elif name == 'ioctl':
        need(3)
        arg = uncomment(a[2])
        if re.fullmatch(r'-?(0x[0-9a-f]+|\d+)', arg) and not arg.startswith('0x7'):
            third = '%d' % number(arg)
        else:
            third = w.out()
        s = 'syscall(SYS_ioctl, %s, %d, %s)' % (w.fd(a[0]), number(a[1]), third)
        check = 'error'
    elif name in ('getuid', 'geteuid', 'getgid', 'getegid'):
        s = 'syscall(SYS_%s)' % name
    elif name in ('getpid', 'getppid', 'gettid'):
        s = 'syscall(SYS_%s)' % name
        check = 'none'
    elif name == 'umask':
        need(1)
        s = 'syscall(SYS_umask, %d)' % number(a[0])
    elif name == 'readlink':
        need(3)
        n = number(a[2])
        s = 'syscall(SYS_readlink, %s, %s, %d)' % (w.path(a[0]), w.out(n), n)
    elif name == 'readlinkat':
        need(4)
        n = number(a[3])
        s = 'syscall(SYS_readlinkat, %s, %s, %s, %d)' % (w.fd(a[0]), w.path(a[1]), w.out(n), n)
    elif name == 'getcwd':
        need(2)
        n = number(a[1])
        s = 'syscall(SYS_getcwd, %s, %d)' % (w.out(n), n)
    elif name == 'getrandom':
        need(3)
        n = number(a[1])
        s = 'syscall(SYS_getrandom, %s, %d, %d)' % (w.out(n), n, number(a[2]))
    elif name in ('uname', 'sysinfo'):
        need(1)
        s = 'syscall(SYS_%s, %s)' % (name, w.out())
        check = 'error'
    elif name == 'prlimit64':
        need(4)
        if uncomment(a[2]) != 'NULL':
            raise Unknown('prlimit64 setting a limit')
        s = 'syscall(SYS_prlimit64, %d, %d, (void*)0, %s)' % (number(a[0]), number(a[1]), w.out())
        check = 'error'
    elif name == 'brk':
        need(1)
        asked = number(a[0])
        if asked == 0:
            s = 'syscall(SYS_brk, 0)'
        else:
            if w.traced_break is None:
                raise Unknown('brk moved before the run looked at it')
            s = 'syscall(SYS_brk, Break + (%d))' % (asked - w.traced_break)
        check = 'brk'
    elif name == 'mmap':
        need(6)
        length, prot, flags, fd = number(a[1]), number(a[2]), number(a[3]), number(a[4])
        if flags & 0x100010:     # MAP_FIXED, MAP_FIXED_NOREPLACE
            where = w.mapped(number(a[0]))
        else:
            where = '0'
        fdtext = w.fd(a[4]) if fd >= 0 else '-1'
        s = 'syscall(SYS_mmap, %s, %d, %d, %d, %s, %dL)' % (where, length, prot, flags, fdtext, number(a[5]))
        check = 'mmap'
    elif name in ('munmap', 'mprotect', 'madvise'):
        need(2, 3)
        where = w.mapped(number(a[0]))
        extra = ', %d' % number(a[2]) if len(a) > 2 else ''
        s = 'syscall(SYS_%s, %s, %d%s)' % (name, where, number(a[1]), extra)
    elif name == 'exit_group':
        need(1)
        s = 'syscall(SYS_exit_group, %d)' % number(a[0])
        check = 'exit'
    else:
        raise Unknown('call %d: %s is not known to the skeleton' % (index, name))
    return s, check, value, error, new_fd


def generate(calls, trace_note):
    w = Writer()
    body = []
    for k, (name, args, ret) in enumerate(calls):
        index = k + 1
        s, check, value, error, _ = translate(w, index, name, args, ret)
        if check == 'exit':
            body.append('  %s;' % s)
            break
        body.append('  r = %s;' % s)
        label = c_literal(name.encode())
        if error:
            body.append('  Failed(%d, %s, r, %d);' % (index, label, error))
        elif check == 'fd':
            body.append('  Opened(%d, %s, r, %d);' % (index, label, value))
        elif check == 'equal':
            body.append('  Is(%d, %s, r, %dL);' % (index, label, value))
        elif check == 'error':
            body.append('  Is(%d, %s, r, 0L);' % (index, label)) if value == 0 else \
                body.append('  Is(%d, %s, r, %dL);' % (index, label, value))
        elif check == 'brk':
            if w.traced_break is None:
                w.traced_break = value
                body.append('  Break = r;')
            else:
                body.append('  Is(%d, %s, r, Break + (%d));' % (index, label, value - w.traced_break))
        elif check == 'mmap':
            k_map = len(w.maps)
            w.maps.append((value, number(args[1]), k_map))
            body.append('  Mapped(%d, r, %d, %d, %d);' % (index, k_map, number(args[1]), number(args[4])))
    else:
        raise Unknown('the trace ends without exit_group')
    head = HEAD % {
        'note': trace_note,
        'biggest': w.biggest,
        'listing': w.listing,
        'maps': max(1, len(w.maps)),
    }
    return head + '\n'.join(body) + '\n  return 0;\n}\n'


HEAD = r'''/* The exact system-call skeleton of one zelto run, written by
 * bench/skeleton.py: the run's calls after its start-up, in its order, with
 * its arguments and sizes, nothing computed. %(note)s
 * Exit status 3 when a call's result is not the trace's (a board in another
 * state than the traced run's). */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#ifndef SYS_faccessat2
#define SYS_faccessat2 439
#endif

static unsigned char buffer[%(biggest)d];
static unsigned char listing[%(listing)d];
static unsigned long oldmask;
static struct sigaction oldaction_storage;
#define oldaction (&oldaction_storage)
static int descriptors[4096];
static long Break;
static char* maps[%(maps)d];
static char procfd[32];
static unsigned long maskstorage;
static struct sigaction actionstorage;
static volatile unsigned char touched;

#define F(n) (descriptors[n])
#define M(k) (maps[k])

static void Handler(int signal) { (void)signal; }

static void Stop(int index, const char* name, long got, long wanted, int got_error, int wanted_error) {
  char text[200];
  int n = snprintf(text, sizeof text, "skeleton: call %%d (%%s) gave %%ld (errno %%d), the trace %%ld (errno %%d)\n",
                   index, name, got, got_error, wanted, wanted_error);
  if (n > 0) syscall(SYS_write, 2, text, (size_t)n);
  syscall(SYS_exit_group, 3);
}
static void Is(int index, const char* name, long r, long wanted) {
  if (r != wanted) Stop(index, name, r, wanted, r < 0 ? errno : 0, 0);
}
static void Failed(int index, const char* name, long r, int wanted) {
  if (r != -1 || errno != wanted) Stop(index, name, r, -1, r < 0 ? errno : 0, wanted);
}
static void Opened(int index, const char* name, long r, int traced) {
  if (r < 0) Stop(index, name, r, traced, errno, 0);
  descriptors[traced] = (int)r;
}
static void Mapped(int index, long r, int k, long length, int fd) {
  if (r == -1) Stop(index, "mmap", r, 0, errno, 0);
  maps[k] = (char*)r;
  if (fd >= 0)
    for (long at = 0; at < length; at += 4096) touched = maps[k][at];
}
static const char* ProcFd(int fd) {
  snprintf(procfd, sizeof procfd, "/proc/self/fd/%%d", fd);
  return procfd;
}
static unsigned long* Mask(unsigned long mask) {
  maskstorage = mask;
  return &maskstorage;
}
static struct sigaction* Action(void (*handler)(int), unsigned long mask, int flags) {
  memset(&actionstorage, 0, sizeof actionstorage);
  actionstorage.sa_handler = handler;
  sigemptyset(&actionstorage.sa_mask);
  for (int s = 1; s <= 64; ++s)
    if (mask & (1UL << (s - 1))) sigaddset(&actionstorage.sa_mask, s);
  actionstorage.sa_flags = flags;
  return &actionstorage;
}

int main(void) {
  for (int n = 0; n < 4096; ++n) descriptors[n] = n;
  long r;
  (void)r;
'''


def run_traced(board, argv, trace, stopwatch):
    command = ['strace', '-f', '-qq', '-X', 'raw', '-k', '-s', '64', '-o', trace, '--'] + argv
    if stopwatch:
        command = [stopwatch] + command
        out = subprocess.run(command, cwd=board, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    else:
        out = subprocess.run(command, cwd=board, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, start_new_session=True)
    if out.returncode != 0:
        sys.stderr.write(out.stderr.decode(errors='replace'))
        raise Unknown('the traced run failed (status %d)' % out.returncode)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('-o', dest='output', default='skeleton.c')
    parser.add_argument('--binary')
    parser.add_argument('--trace')
    parser.add_argument('--stopwatch')
    parser.add_argument('--count', action='store_true')
    parser.add_argument('board')
    parser.add_argument('program')
    parser.add_argument('arguments', nargs='*')
    options = parser.parse_args()
    program = os.path.abspath(options.program)
    with tempfile.TemporaryDirectory() as scratch:
        trace = options.trace or os.path.join(scratch, 'trace')
        try:
            run_traced(options.board, [program] + options.arguments, trace, options.stopwatch)
            calls, skipped = read_trace(trace, program)
            note = ('From %d calls of its run, %d after the %d of start-up, at %s.'
                    % (skipped + len(calls), len(calls), skipped, os.path.abspath(options.board)))
            text = generate(calls, note)
        except Unknown as problem:
            sys.exit('skeleton.py: FAILED: %s' % problem)
    with open(options.output, 'w') as f:
        f.write(text)
    if options.binary:
        subprocess.run(['gcc', '-O2', '-static', '-w', '-o', options.binary, options.output], check=True)
    if options.count:
        counts = {}
        for name, _, _ in calls:
            counts[name] = counts.get(name, 0) + 1
        print(len(calls), 'all')
        for name, n in sorted(counts.items(), key=lambda x: (-x[1], x[0])):
            print(n, name)


if __name__ == '__main__':
    main()
