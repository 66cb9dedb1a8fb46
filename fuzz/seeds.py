# Writes the seed inputs of fuzz/corpus/ (regression inputs found by fuzzing are added there
# by hand, never by this script). Each harness reads its input as the steps its comment at the
# top describes; the seeds are the cases worth starting from: the examples of each behaviour
# and its edges.
#   python3 fuzz/seeds.py
import struct, os
base=os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus')
def put(h,name,b):
    if h=='game' and name!='exit': b=bytes([0])+bytes(b)
    os.makedirs(os.path.join(base,h), exist_ok=True)
    open(os.path.join(base,h,name),'wb').write(bytes(b))
def sheet(w,h,rows,pix=lambda x,y:(x+y)%16,ncolours=16):
    f=bytearray(b'BM'+struct.pack('<IHHI',0,0,0,118))
    f+=struct.pack('<IiiHHIIiiII',40,w,h,1,4,0,0,2835,2835,ncolours,ncolours)
    for i in range(16): f+=bytes([10*i,20*i%256,30*i%256,0])
    rb=(w+1)//2
    for r in range(rows):
        y=h-1-r
        for x in range(0,w,2): f.append((pix(x,y)&15)<<4|(pix(x+1,y)&15))
    return f
put('sheet','small',sheet(16,8,8))
put('sheet','odd-width',sheet(7,3,3))
put('sheet','ends-early',sheet(64,40,5))
put('sheet','header-only',sheet(32,32,0))
put('sheet','few-colours',sheet(16,4,4,ncolours=2))
put('sheet','wide',sheet(1000,2,2))
put('sheet','tall',sheet(2,1300,1300,lambda x,y:y%16))
# keys: op&7 0 type(arg+1) 1 intr7(0) 2 intr7(1) 3 intr89 4 intr33 5 intr13 6 intr75 7 misc
def typ(s): s=bytes(s,'latin1') if isinstance(s,str) else s; return bytes([(len(s)-1)<<3])+s
put('keys','line-edit',typ('12\x7f3\r')+bytes([1,1,1,1]))
put('keys','cursor-up',typ('\x1b[A')+bytes([2,2])+typ('\x1b[A')+bytes([3]))
put('keys','pause',typ('\x1b[Pa')+bytes([2])+typ('\x1b[Pa')+bytes([3]))
put('keys','alt-q',typ('\x1bq')+bytes([2,2,4])+typ('\x1bq')+bytes([3]))
put('keys','long-line',typ('a'*32)*5+typ('\r')+bytes([1]*3))
put('keys','ctrl-c',bytes([6])+typ('\x03')+bytes([2]))
put('keys','typeahead',typ('xyz')+bytes([5, 5|8, 4, 2]))
put('keys','numbers',typ('ab-12x')+bytes([7|(1<<3)])+typ('zz1aF ')+bytes([7|(2<<3), 7, 2]))
put('keys','lone-escape',typ('\x1b')+bytes([2])+typ('\x1b')+bytes([3]))
# reals: op%3 0 read (op&8: device 8), 1 write, 2 to integer
def rd(s,dev8=False): s=s.encode(); return bytes([24 if dev8 else 0,len(s)])+s
def d(x): return struct.pack('>d',x)
def wr(x,f1,f2): return bytes([1])+d(x)+bytes([f1&255,f2&255])
def ti(x): return bytes([2])+d(x)
put('reals','read-keyboard',rd('  -12.5e-1x 1E+3 abc .5 1_000 --5 -1.5E'))
huge=b'9'*310+b'e-2000000000 '+b'1'*20+b'e+2147483647 '+b'0.'+b'0'*400+b'1'
put('reals','read-huge',bytes([48,len(huge)>>8,len(huge)&255])+huge)
put('reals','read-string',rd('3.14159 0.00001 1e20 12345678901234567890e-10',True))
put('reals','write-fixed',wr(3.14159,5,5)+wr(0.0,5,5)+wr(-2.5,5,2)+wr(1e20,5,2)+wr(-1234.5678,8,2)+wr(9.5,5,0))
put('reals','write-scientific',wr(123.456,0,3)+wr(0.000123,0,2)+wr(9.99,0,1)+wr(7.0,0,0)+wr(5e-324,0,5))
put('reals','write-engineering',wr(123456.0,-1,2)+wr(999.96,-1,1)+wr(0.0,-1,2)+wr(1.7976931348623157e308,-1,3))
put('reals','write-oddities',wr(float('nan'),5,5)+wr(float('-inf'),5,5)+wr(0.7,5,-1)+wr(-0.0,5,2))
put('reals','to-integer',ti(2.5)+ti(3.5)+ti(-2.5)+ti(1e10)+ti(float('nan'))+ti(-2147483648.4))
# mouse: op&7 0-2 packet+intr86, 3 packet+intr87, 4 empty poll, 5 intr85, 6 intr77(op&8), 7 mode (op&8) or packet+intr78
put('mouse','packets',bytes([0,0x09,0x05,0xFE, 0,0x29,0x05,0xFE, 4, 3,0x08,0x10,0x10, 3|8]))
put('mouse','edges',bytes([0,0x18,0x01,0x00]*6+[0,0x08,0xFF,0x00]*7+[0,0x08,0,0xFF]*4+[0,0x28,0,0x01]*4))
put('mouse','pointer',bytes([6|8]+[7,0x08,0xFF,0xFF]*6+[7,0x38,0x01,0x01]*8+[6]))
put('mouse','modes',bytes([7|8|16|(0<<5), 0,0x08,0xFF,0xFF, 0,0x08,0xFF,0xFF, 7|8|16|(1<<5), 0,0x08,0xFF,0xFF, 5, 7|8|16|(2<<5), 3,0x18,0x00,0x00]))
def geo(w,h,d): return bytes([7|8])+struct.pack('>iiB',w,h,d)
put('mouse','small-screens',geo(10,10,8)+bytes([6|8, 7,0x08,0xFF,0x00, 7,0x28,0x00,0xF0])+geo(33,7,32)+bytes([6|8, 7,0x28,0x40,0xF0, 6]))
put('mouse','hostile-geometry',geo(1073764994,-46339,32)+bytes([6|8, 7,0x08,0xFF,0x00, 0,0x28,0,0xF0])+geo(-1,-1,8)+bytes([6|8, 4])+geo(0x7FFFFFFF,2,16)+bytes([6|8, 6])+geo(2,0x40000000,24)+bytes([6|8]))
# game: op&3 0 packet, 1 keys((arg&7)+1), 2 pause arg*20ms, 3 aimed (arg&3: click press release move) x y
def click(x,y,kind=0): return bytes([3|(kind<<2), x*256//800, y*256//600])
def key(s): return bytes([1|((len(s)-1)<<2)])+s.encode()
def pause(ms): return bytes([2|((ms//20)<<2)])
put('game','exit',b'')
put('game','another-deal',bytes([77])+bytes([3|(4<<2)|(0<<2), (29<<3)|1, 3|(4<<2), (29<<3)|2]))
def aim(t,kind=0): return bytes([3|((4|kind)<<2), t])
def slot(c,s): return (s<<3)|c
put('game','aimed',b''.join(aim(slot(c,29))+aim(slot((c+3)%8,29)) for c in range(8))+b''.join(aim(slot(c,s))+aim(slot(d,29)) for c in range(8) for d in range(8) for s in (0,2,4) if c!=d)[:120]+aim(slot(0,31))+aim(slot(0,30)))
put('game','aimed-home',b''.join(aim(slot(c,29))+aim(slot(c&3,31)) for c in range(8)))
put('game','moves',b''.join(click(170+80*c, 30+30*min(c,3)+10)+click(170+80*((c+1)%8), 60) for c in range(8)))
put('game','keys',key('u')+pause(200)+key('d')+pause(500)+key('U'))
put('game','buttons',click(60,510)+pause(100)+click(60,540)+pause(100)+click(60,570))
put('game','drag',click(170,40,1)+click(250,300,3)+click(60,510,3)+click(60,510,2))
put('game','homes',b''.join(click(170+80*c, 30+30*(c%3)+10)+click(80,80) for c in range(8)))
