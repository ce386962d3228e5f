NAME general
VARIABLES
    r s t 12 b1 b2 b3 x y p q w
MINIMIZE
BOUNDS
    -10 <= r <= 10
    -10 <= s <= 10
    -10 <= t <= 10
    -10 <= 12 <= 10
    -10 <= x <= 10
    -10 <= y <= 10
    -10 <= p <= 10
    -10 <= q <= 10
    -10 <= w <= 10
BINARIES
    b1 b2 b3
GENERAL CONSTRAINTS
   first: b1 = 1 -> + r - 2 12 <= 3
   top: r = MAX ( s , 12 ) CONSTANT 4
   max_plain: r = MAX ( s , t )
   bottom: s = MIN ( r , t , 12 ) CONSTANT 2.5
   abs: 12 = ABS ( t )
   and: b1 = AND ( b2 , b3 )
   GC6: b2 = OR ( b1 , b3 )
   norm: t = NORM2 ( r , s )
   later: b2 = 0 -> + 4 y >= -1
   pwl: y = PWL ( x ) POINTS ( -1 , 1 ) ( 0 , 0 ) ( 0 , 1 ) ( 2 , 5 )
   poly: p = POLY ( x ) COEFFICIENTS 2 0 -1.5 OPTIONS FuncPieces=4 FuncPieceError=0.01
   exp: q = EXP ( x ) OPTIONS FuncMaxVal=100
   expa: q = EXPA ( x ) BASE 2 OPTIONS FuncPieceRatio=0.5
   pow: w = POW ( x ) EXPONENT 2.5
   sin: w = SIN ( x )
PIECEWISE OBJECTIVES
   p POINTS ( -1 , 1 ) ( 0 , 0 ) ( 2 , 3 )
END
