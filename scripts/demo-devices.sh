# The devices of the demo and of the window's pictures, as a technician's
# bench has them: on the workstation's own network (the lab's range
# 10.231.0.128/26), so they carry no mark. Two carry one, to show what each
# mark is for: a pair of new pumps on one factory address (a conflict), and
# a box on a network of another site, reached through a router (outside).
# Source this file; devsim takes "${demo_devices[@]}".
# shellcheck disable=SC2034
demo_devices=(
    --device 'family=old,ip=10.231.0.131,name=Boiler%20room,serial=OLD-0042,fw=4.20,mac=00:20:4a:12:0b:7c'
    --device 'family=old,ip=10.231.0.132,name=Chiller%202,serial=OLD-0043,fw=4.21,mac=00:20:4a:12:0b:7d'
    --device 'family=new,ip=10.231.0.141,name=SENSOR-T1,serial=NP0815,fw=2.05,mac=00:1a:2b:3c:4d:5e'
    --device 'family=new,ip=10.231.0.142,name=GATE-B,serial=NP0816,fw=2.10,mac=00:1a:2b:3c:4d:5f'
    --device 'family=tavik,ip=10.231.0.151,name=Tavik-TX4,serial=TX41007,fw=1.07'
    --device 'family=tavik,ip=10.231.0.152,name=Tavik-TX8,serial=TX81002,fw=1.12'
    --device 'family=orvel,ip=10.231.0.161,name=Pump%20station%20north,serial=42,fw=1.a,mac=70:b3:d5:01:02:03,ipmode=0,netmask=255.255.255.0,gateway=10.231.0.254'
    --device 'family=orvel,ip=10.231.0.162,name=Valve%20bank%20%C3%BC,serial=43,fw=1.c,mac=70:b3:d5:01:02:04'
    --device 'family=orvel,ip=10.231.0.190,name=New%20pump,serial=44,fw=1.c,mac=70:b3:d5:01:02:05'
    --device 'family=orvel,ip=10.231.0.190,name=New%20pump,serial=45,fw=1.c,mac=70:b3:d5:01:02:06,shared=yes'
    --device 'family=tavik,ip=10.232.0.41,name=Tavik-TX4%20site%20B,serial=TX41311,fw=1.07'
)
