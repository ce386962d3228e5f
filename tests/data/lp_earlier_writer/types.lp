VARIABLES
    b n s si f neg fx 9 -5 inf
MINIMIZE
    + b + 2 n + 3 s + 4 si + neg + 1 9 + 1 -5 + 1 inf
SUBJECT TO
   c1: + b + n + 1 9 <= 9
   c:2: + 1 -5 - 1 inf + 2 f = 0.5
   r: 2 <= + s + si <= 7.5
BOUNDS
    n <= 8
    1 <= s <= 4
    2 <= si <= 6
    f free
    -inf <= neg <= -1
    fx = 3
    0 <= 9 <= 7
    -2 <= -5 <= 2
    1 <= inf <= inf
BINARIES
    b
GENERALS
    n 9
SEMI-CONTINUOUS
    s
SEMI-INTEGERS
    si
SOS
   SOS0: S1 :: n:1 9:2
   SOS1: S2 :: s:1 si:2 f:3
END
