# Controller of the trace test: numbers as written, a tight arc tolerance, peck distances.
PRODUCT=FANUC
UNIT=1/1000
DECIMAL POINT=NORMAL
R-TOLERANCE=0.01
CYCLE(D)=1.0
G83 CLEARANCE=1.0
MEMORY H01= 40.000000,0.000000
